#pragma once

#include <future>
#include <memory>

#include <QCoreApplication>

#include "platform/cp932.h"
#include "platform/qt/fontascent.h"

// The Qt application of a program without a window: the core one only, which knows the
// program's folder (where a portable copy keeps its Zelv.dat). The printer measures its fonts
// through fontconfig and FreeType, so no platform plugin, platform theme or font database is
// loaded: the program starts faster and runs with no display at all, whatever QT_QPA_PLATFORM
// says. Qt sees none of the program's own arguments.
//
// What the first page needs and takes milliseconds to make, the font configuration and the
// table of character widths, is begun on threads of its own while the program reads its
// settings and its text. The configuration is begun once the application has set the locale,
// which reading it uses.
class GuilessApplication {
public:
    explicit GuilessApplication(char* programName) {
        argv_[0] = programName;
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        prepareFontLookups();
        widths_ = std::async(std::launch::async, [] { cp932::bmpColumns(); });
    }

private:
    int argc_ = 1;
    char* argv_[2] = {};
    std::unique_ptr<QCoreApplication> app_;
    std::future<void> widths_;  // waited for when the program ends
};
