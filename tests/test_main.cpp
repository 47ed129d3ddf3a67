#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>

// The leak checker's options for every test program, however it is started: ctest passes on only
// the first of the environment entries of the discovered tests, so the suppressions of
// tests/lsan.supp are named here (the sanitizer runtime asks for this before main runs).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" ZELV_SOURCE_DIR "/tests/lsan.supp:fast_unwind_on_malloc=0";
}

// Windows are tested on the offscreen platform, without a display, on one screen of a common
// desktop size: the designed windows fit on it, as they do on the desktops they are made for.
int main(int argc, char** argv) {
    QTemporaryFile screens;
    if (screens.open()) {
        screens.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1920,
                         "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
