#pragma once

#include <memory>

#include <QGuiApplication>

// The Qt application of a program without a window: fonts are measured as the window measures
// them, through fontconfig, on Qt's offscreen platform, so it runs with no display at all and
// whatever QT_QPA_PLATFORM says. Qt sees none of the program's own arguments.
class GuilessApplication {
public:
    explicit GuilessApplication(char* programName) {
        static char platformOption[] = "-platform";
        static char platform[] = "offscreen";
        argv_[0] = programName;
        argv_[1] = platformOption;
        argv_[2] = platform;
        // Without a desktop session there is no runtime folder, which nothing here needs; Qt's
        // note about it would only stand among the program's own messages.
        previousHandler() = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.startsWith(QLatin1String("QStandardPaths:"))) return;
                if (previousHandler()) previousHandler()(type, context, message);
            });
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }

private:
    static QtMessageHandler& previousHandler() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    int argc_ = 3;
    char* argv_[4] = {};
    std::unique_ptr<QGuiApplication> app_;
};
