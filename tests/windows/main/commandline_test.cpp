/*
 * Checks which command lines make informationRequest return text to print and which it leaves to
 * be treated as a file path. The function gets the arguments and a callback telling whether a name
 * exists, so the table can pretend that files exist without touching the disk. An option counts
 * when it is the sole argument, is spelled exactly and does not name an existing file.
 */
#include "windows/main/commandline.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct CommandLineCase {
    const char* why;
    QByteArrayList arguments;
    // Feeds the exists callback. With "--help" in this set, the argument "--help" means that file
    // and nothing is printed.
    std::set<QByteArray> files;  // names that exist
    const char* printedStart;    // nullptr: the command line is a file path
};

TEST(CommandLine, OnlyTheWholeLineAsksAboutTheProgram) {
    const CommandLineCase cases[] = {
        {"version", {"--version"}, {}, "zelv " ZELV_VERSION "\n"},
        {"usage", {"--help"}, {}, "Usage: zelv [FILE]\n"},
        {"no arguments: the main window", {}, {}, nullptr},
        {"a file called --version", {"--version"}, {"--version"}, nullptr},
        {"a file called --help", {"--help"}, {"--help"}, nullptr},
        {"another file's existence does not matter", {"--help"}, {"--version"}, "Usage: "},
        {"more than the option: a path", {"--version", "x.txt"}, {}, nullptr},
        {"a path after the option", {"--help", "--help"}, {}, nullptr},
        {"short forms are paths", {"-v"}, {}, nullptr},
        {"case matters", {"--Version"}, {}, nullptr},
        {"a blank after it: a path", {"--help "}, {}, nullptr},
        {"an option with a value", {"--version=1"}, {}, nullptr},
        {"a plain file", {"readme.txt"}, {}, nullptr},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.why);
        const auto exists = [&c](const QByteArray& name) { return c.files.count(name) > 0; };
        const std::optional<QByteArray> printed = informationRequest(c.arguments, exists);
        if (!c.printedStart) {
            // The streamed text is evaluated only when the check fails, which is exactly when
            // printed holds a value to dereference.
            EXPECT_FALSE(printed.has_value()) << printed->constData();
            continue;
        }
        // Stops the test before the dereferences below if nothing was returned.
        ASSERT_TRUE(printed.has_value());
        EXPECT_TRUE(printed->startsWith(c.printedStart)) << printed->constData();
        EXPECT_TRUE(printed->endsWith('\n'));
    }
}

TEST(CommandLine, UsageNamesBothOptionsAndTheFile) {
    const QByteArray usage =
        *informationRequest({"--help"}, [](const QByteArray&) { return false; });
    // Looks for parts of the text rather than the whole, so the wording around them can change
    // freely.
    for (const char* part : {"--help", "--version", "[FILE]", "zelv(1)"})
        EXPECT_TRUE(usage.contains(part)) << part;
}

}  // namespace
