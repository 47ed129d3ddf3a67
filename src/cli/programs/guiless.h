#pragma once

#include <memory>

#include <QCoreApplication>

// The Qt application of a program without a window: the core one only, which knows the
// program's folder (where a portable copy keeps its Zelv.dat). The printer measures its fonts
// through fontconfig and FreeType, so no platform plugin, platform theme or font database is
// loaded: the program starts faster and runs with no display at all, whatever QT_QPA_PLATFORM
// says. Qt sees none of the program's own arguments.
class GuilessApplication {
public:
    explicit GuilessApplication(char* programName) {
        argv_[0] = programName;
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }

private:
    int argc_ = 1;
    char* argv_[2] = {};
    std::unique_ptr<QCoreApplication> app_;
};
