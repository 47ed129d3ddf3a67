#include <gtest/gtest.h>

#include <QApplication>

// The leak checker's options for every test program, however it is started: ctest passes on only
// the first of the environment entries of the discovered tests, so the suppressions of
// tests/lsan.supp are named here (the sanitizer runtime asks for this before main runs).
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" ZELV_SOURCE_DIR "/tests/lsan.supp:fast_unwind_on_malloc=0";
}

// Windows are tested on the offscreen platform, without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
