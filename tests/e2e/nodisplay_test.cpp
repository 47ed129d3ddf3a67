/*
 * Starts the built program directly with QProcess, without the end-to-end fixture and its X
 * server, and judges each run by its exit status and error output.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Without a display the program cannot show a window: every command line but exactly --help or
// --version says that a display is needed and ends with status 1, on any window system.
TEST(NoDisplay, EveryOtherCommandLineSaysADisplayIsNeededAndFails) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Besides no argument and a file name, the list holds near misses: --help with a second
    // argument, and --versions, one letter longer than --version.
    const QList<QStringList> commandLines = {{},
                                             {QStringLiteral("notes.txt")},
                                             {QStringLiteral("--help"), QStringLiteral("x")},
                                             {QStringLiteral("--versions")},
                                             {QStringLiteral("-reverse")}};
    for (const QString& platform : {QStringLiteral("xcb"), QStringLiteral("wayland")}) {
        for (const QStringList& arguments : commandLines) {
            SCOPED_TRACE(qPrintable(platform + QStringLiteral(": ") + arguments.join(u' ')));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
            env.insert(QStringLiteral("HOME"), home.path());
            // With WAYLAND_DISPLAY unset, a Wayland client still tries the socket wayland-0 in
            // this folder; the temporary one keeps it from finding a running desktop's.
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
            QProcess zelv;
            zelv.setProcessEnvironment(env);
            zelv.setWorkingDirectory(home.path());
            zelv.start(QStringLiteral(ZELV_BINARY_DIR "/zelv"), arguments);
            ASSERT_TRUE(zelv.waitForFinished(20000));
            const QString errors = QString::fromUtf8(zelv.readAllStandardError());
            // The exit code means something only after a normal exit, so a crash or abort is ruled
            // out first.
            EXPECT_EQ(zelv.exitStatus(), QProcess::NormalExit) << qPrintable(errors);
            EXPECT_EQ(zelv.exitCode(), 1) << qPrintable(errors);
            EXPECT_TRUE(errors.contains(QStringLiteral("needs a graphical session")))
                << qPrintable(errors);
            // This word comes from Qt's own fatal message about a platform plugin that could not
            // be initialized.
            EXPECT_FALSE(errors.contains(QStringLiteral("Reinstalling"))) << qPrintable(errors);
        }
    }
}

}  // namespace
