#pragma once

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
class GuilessApplication {
public:
    explicit GuilessApplication(char* programName) {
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
