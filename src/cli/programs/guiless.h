#pragma once

#include <malloc.h>
#include <memory>

#include <QCoreApplication>

#include "platform/qt/fontascent.h"

// The Qt application of a program without a window: the core one only, which knows the
// program's folder (where a portable copy keeps its Zelv.dat). The printer measures its fonts
// through fontconfig and FreeType, so no platform plugin, platform theme or font database is
// loaded: the program starts faster and runs with no display at all, whatever QT_QPA_PLATFORM
// says. Qt sees none of the program's own arguments.
//
// The font configuration, which the first line needs and which takes milliseconds to read, is
// begun on a thread of its own while the program reads its settings and its text, once the
// application has set the locale that reading it uses.
//
// A print is one short burst of allocations, pages' buffers of a few hundred kilobytes made and
// dropped one after the other. glibc's defaults give every buffer above 128 KiB a mapping of its
// own and hand freed memory at the heap's top back at once, so that each page paid for page
// faults and mmap/munmap calls again (a fifth of a 300-page run's processor time went to the
// kernel). The process ends soon after the last page: the heap keeps what it had, and grows in
// steps of 16 MiB.
class GuilessApplication {
public:
    explicit GuilessApplication(char* programName) {
        constexpr int kKeptBytes = 256 << 20;
        mallopt(M_MMAP_THRESHOLD, kKeptBytes);
        mallopt(M_TRIM_THRESHOLD, kKeptBytes);
        mallopt(M_TOP_PAD, 16 << 20);
        argv_[0] = programName;
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        prepareFontLookups();
    }
    // Made before the printer and the text, gone after them.
    ~GuilessApplication() { releaseFontLookups(); }
    GuilessApplication(const GuilessApplication&) = delete;
    GuilessApplication& operator=(const GuilessApplication&) = delete;

private:
    int argc_ = 1;
    char* argv_[2] = {};
    std::unique_ptr<QCoreApplication> app_;
};
