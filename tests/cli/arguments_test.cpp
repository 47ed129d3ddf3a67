/*
 * Tests how options become print settings on two ways in: filterSettings takes the name and value
 * pairs of a print job, while parsePrintCommand and applyCommand take zelv-print's command line
 * and put it over saved settings. Both ways give a result that may be absent, with an error text
 * beside it. The ASSERT on that result stands before its use because a fatal failure ends the test
 * there.
 */
#include "cli/arguments.h"

#include <gtest/gtest.h>

namespace {

using Options = std::vector<std::pair<QString, QString>>;

// Every name a job may give a paper by, and the orientations, become the paper type the page
// geometry knows; CUPS's own options pass untouched.
TEST(FilterOptions, PapersByEveryNameAndOrientation) {
    // Orientation comes from `landscape`, with or without a value, or from
    // `orientation-requested`, where 3 is portrait and 4 and 5 are landscape; without either it is
    // portrait. `media` may be a comma-separated list: "jis_b5_182x257mm,tray-1" gives B5 and the
    // tray is passed over. With no paper named the result is A4.
    struct Case {
        Options options;
        const char* paperType;
    } cases[] = {
        {{}, "Ａ４縦"},
        {{{"media", "A3"}}, "Ａ３縦"},
        {{{"media", "iso_a3_297x420mm"}, {"landscape", ""}}, "Ａ３横"},
        {{{"media", "a4"}, {"orientation-requested", "4"}}, "Ａ４横"},
        {{{"media", "B4"}}, "Ｂ４縦"},
        {{{"media", "JIS B4"}, {"orientation-requested", "3"}}, "Ｂ４縦"},
        {{{"media", "jis_b4_257x364mm"}, {"landscape", "true"}}, "Ｂ４横"},
        {{{"media", "JISB5"}}, "Ｂ５縦"},
        {{{"PageSize", "B5"}, {"orientation-requested", "5"}}, "Ｂ５横"},
        {{{"media", "jis_b5_182x257mm,tray-1"}}, "Ｂ５縦"},
        {{{"copies", "3"}, {"sides", "two-sided-long-edge"}, {"number-up", "2"}}, "Ａ４縦"},
    };
    for (const Case& c : cases) {
        const FilterSettings s = filterSettings(c.options);
        ASSERT_TRUE(s.settings) << s.error.toStdString();
        EXPECT_EQ(s.settings->page.paperType, QString::fromUtf8(c.paperType));
    }
}

TEST(FilterOptions, TheFiltersOwnOptionsAndTheirRefusals) {
    // An empty value switches a yes-or-no option on just as `yes` does. Margin and lines stay
    // text, sign included.
    const FilterSettings s = filterSettings({{"zelv-margin", "12"},
                                             {"zelv-lines", "-3"},
                                             {"zelv-page-numbers", ""},
                                             {"zelv-small", "yes"},
                                             {"zelv-font", "mincho"}});
    ASSERT_TRUE(s.settings) << s.error.toStdString();
    EXPECT_EQ(s.settings->page.marginText, QStringLiteral("12"));
    EXPECT_EQ(s.settings->page.adjustText, QStringLiteral("-3"));
    EXPECT_TRUE(s.settings->page.pageNumbers);
    EXPECT_TRUE(s.settings->page.reduced);
    EXPECT_EQ(s.settings->font, FontOption::Mincho);

    // Each set holds one bad option, so its refusal has no other cause. B4 means the JIS size,
    // hence the ISO B4 sheet is refused. An unknown name beginning with zelv- is an error, whereas
    // foreign options such as `copies` pass.
    const Options refused[] = {
        {{"media", "Letter"}},
        {{"media", "iso_b4_250x353mm"}},
        {{"zelv-margin", "-1"}},
        {{"zelv-margin", "ten"}},
        {{"zelv-lines", "11"}},
        {{"zelv-font", "arial"}},
        {{"zelv-small", "maybe"}},
        {{"zelv-colour", "red"}},
        {{"orientation-requested", "9"}},
    };
    for (const Options& options : refused) {
        const FilterSettings r = filterSettings(options);
        EXPECT_FALSE(r.settings) << options.front().first.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// An option left out of zelv-print's command line keeps the settings file's value; a paper
// without an orientation keeps the file's orientation, and the other way round.
TEST(PrintCommandOptions, OptionsPutOverTheSettingsFile) {
    // The values set here differ from those the cases put over them, so one that is wrongly kept
    // or wrongly replaced shows.
    TextPrintSettings saved;
    saved.page.paperType = QStringLiteral("Ｂ４横");
    saved.page.marginText = QStringLiteral("10");
    saved.page.adjustText = QStringLiteral("+2");
    saved.font = FontOption::Mincho;
    // A value may follow = or come as the next argument, +10 keeps its sign, and after -- the
    // argument -f is a file name, not an option.
    struct Case {
        QStringList args;
        const char* paperType;
        const char* margin;
        const char* adjust;
        FontOption font;
    } cases[] = {
        {{QStringLiteral("f")}, "Ｂ４横", "10", "+2", FontOption::Mincho},
        {{QStringLiteral("--paper=a4"), QStringLiteral("f")},
         "Ａ４横",
         "10",
         "+2",
         FontOption::Mincho},
        {{QStringLiteral("--portrait"), QStringLiteral("f")},
         "Ｂ４縦",
         "10",
         "+2",
         FontOption::Mincho},
        {{QStringLiteral("--lines"), QStringLiteral("0"), QStringLiteral("--margin"),
          QStringLiteral("0"), QStringLiteral("--font"), QStringLiteral("gothic"),
          QStringLiteral("f")},
         "Ｂ４横",
         "0",
         "0",
         FontOption::Gothic},
        {{QStringLiteral("--lines=+10"), QStringLiteral("--"), QStringLiteral("-f")},
         "Ｂ４横",
         "10",
         "+10",
         FontOption::Mincho},
    };
    for (const Case& c : cases) {
        const ParsedCommand parsed = parsePrintCommand(c.args);
        ASSERT_TRUE(parsed.command) << parsed.error.toStdString();
        // The last case expects margin 10 again after the 0 of the case before, so applyCommand
        // must leave `saved` as it was.
        const TextPrintSettings s = applyCommand(*parsed.command, saved);
        EXPECT_EQ(s.page.paperType, QString::fromUtf8(c.paperType));
        EXPECT_EQ(s.page.marginText, QString::fromLatin1(c.margin));
        EXPECT_EQ(s.page.adjustText, QString::fromLatin1(c.adjust));
        EXPECT_EQ(s.font, c.font);
        // No case asks for page numbers and `saved` does not turn them on, so they have to stay
        // off.
        EXPECT_FALSE(s.page.pageNumbers);
    }
}

}  // namespace
