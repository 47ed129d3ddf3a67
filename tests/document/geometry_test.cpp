/*
 * Checks how page settings held as text become lines per page, a line width in bytes and a left
 * margin in characters. A table of papers with known results is expanded into cases, and each case
 * goes through the settings check before the two compute functions write into a fresh SharedState.
 * Further tests pin the paper lookup, the texts that are refused, and the link between check and
 * computation: a margin that passes the check leaves a width of at least 2.
 */
#include "document/geometry.h"

#include <gtest/gtest.h>

#include "state/sharedstate.h"

namespace {

// Expected results for one paper. The rows of kResults are filled by position, so a field moved or
// inserted here silently shifts the numbers.
struct Row {
    const char* paper;
    // Page numbers cost two lines before the reduction scales the count. The figures fit a factor
    // of 1.7 rounded down: for Ａ４縦, 66 gives 112 and 64 gives 108, not 112 - 2 = 110.
    int lines, linesNumbered, linesReduced, linesReducedNumbered;
    // A 10 mm margin takes five characters, also before the scaling: Ａ４縦 has 92 - 5 = 87, and
    // reduced 87 * 1.7 = 147.9, cut to 147.
    int width0, width10, reducedWidth0, reducedWidth10;
};

// Every paper without adjustment: lines, with page numbers, reduced, both; widths at 0 and
// 10 mm, plain and reduced.
constexpr Row kResults[] = {
    {"Ａ３横", 66, 64, 112, 108, 188, 183, 319, 311},
    {"Ａ３縦", 95, 93, 161, 158, 134, 129, 227, 219},
    {"Ｂ４横", 57, 55, 96, 93, 165, 160, 280, 272},
    {"Ｂ４縦", 82, 80, 139, 136, 115, 110, 195, 187},
    {"Ａ４横", 46, 44, 78, 74, 134, 129, 227, 219},
    {"Ａ４縦", 66, 64, 112, 108, 92, 87, 156, 147},
    {"Ｂ５横", 39, 37, 66, 62, 115, 110, 195, 187},
    {"Ｂ５縦", 57, 55, 96, 93, 80, 75, 136, 127},
};

// Settings as texts and flags, then the three results expected from them. The left margin is not
// scaled: 10 mm is 5 characters both plain and reduced.
struct Case {
    const char* paper;
    const char* margin;
    bool pageNumbers;
    bool reduced;
    const char* adjust;
    int lines;
    int width;
    int leftChars;
};

// Turns each paper into four cases, plain and reduced, with margin and page numbers switched on
// together, then adds the listed ones: 8 * 4 + 7 = 39.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (const Row& r : kResults) {
        cases.push_back({r.paper, "0", false, false, "0", r.lines, r.width0, 0});
        cases.push_back({r.paper, "10", true, false, "0", r.linesNumbered, r.width10, 5});
        cases.push_back({r.paper, "0", false, true, "0", r.linesReduced, r.reducedWidth0, 0});
        cases.push_back(
            {r.paper, "10", true, true, "0", r.linesReducedNumbered, r.reducedWidth10, 5});
    }
    // The adjustment is added after the scaling and after the lines lost to page numbers: 108 - 3
    // = 105 in the second case, 37 - 10 = 27 in the third. Odd margins show that halving rounds
    // down: 15 mm gives 7 characters, 1 mm gives none.
    const Case listed[] = {
        {"Ａ４縦", "10", false, false, "0", 66, 87, 5},
        {"Ａ４縦", "10", true, true, "-3", 105, 147, 5},
        {"Ｂ５横", "0", true, false, "-10", 27, 115, 0},
        {"Ａ３縦", "0", false, true, "+10", 171, 227, 0},
        {"Ａ４縦", "15", false, false, "+3", 69, 85, 7},
        {"Ａ４縦", "1", false, false, "-1", 65, 92, 0},
        {"Ａ４縦", "0", true, true, "+1", 109, 156, 0},  // 2 lines off before the scaling
    };
    cases.insert(cases.end(), std::begin(listed), std::end(listed));
    return cases;
}

// PageSettings takes the adjustment before the two flags, while Case holds it after them. Margin
// and adjustment are both strings, so swapping them would still compile.
PageSettings settingsOf(const Case& c) {
    return {QString::fromUtf8(c.paper), QString::fromUtf8(c.margin), QString::fromUtf8(c.adjust),
            c.pageNumbers, c.reduced};
}

TEST(Geometry, ResultsForEveryPaperAndTheListedAdjustments) {
    for (const Case& c : allCases()) {
        SCOPED_TRACE(testing::Message()
                     << c.paper << " margin " << c.margin << " numbers " << c.pageNumbers
                     << " reduced " << c.reduced << " adjust " << c.adjust);
        const PageSettings s = settingsOf(c);
        EXPECT_EQ(checkPageSettings(s), QString());
        SharedState state;
        ASSERT_TRUE(computeWidth(s, state));
        EXPECT_EQ(state.lineWidthBytes, c.width);
        EXPECT_EQ(state.leftMarginChars, c.leftChars);
        // Wipes what computeWidth stored, so the last check passes only if computeLinesPerPage
        // sets the margin by itself.
        state.leftMarginChars = -1;
        ASSERT_TRUE(computeLinesPerPage(s, state));
        EXPECT_EQ(state.linesPerPage, c.lines);
        EXPECT_EQ(state.leftMarginChars, c.leftChars);
    }
}

// The two names of one paper share a size code and differ in orientation: 2 for 横, 1 for 縦.
TEST(Geometry, PaperTableCodes) {
    const struct {
        const char* name;
        int size, orientation;
    } codes[] = {{"Ａ３横", 8, 2}, {"Ａ３縦", 8, 1}, {"Ｂ４横", 12, 2}, {"Ｂ４縦", 12, 1},
                 {"Ａ４横", 9, 2}, {"Ａ４縦", 9, 1}, {"Ｂ５横", 13, 2}, {"Ｂ５縦", 13, 1}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.name);
        const PaperType* p = findPaper(QString::fromUtf8(c.name));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->paperSize, c.size);
        EXPECT_EQ(p->orientation, c.orientation);
    }
}

TEST(Geometry, WrongPaperChangesNothing) {
    // Near misses of a real name: half-width letters, a trailing space, no orientation, a small
    // letter. The lookup matches the whole name exactly.
    for (const char* paper : {"", "A4縦", "Ａ４縦 ", "Ａ４", "ａ４縦"}) {
        SCOPED_TRACE(paper);
        const PageSettings s{QString::fromUtf8(paper), "10", "0", false, false};
        EXPECT_EQ(findPaper(s.paperType), nullptr);
        SharedState state;
        // Three different marker values, so that a partial write before the failure return would
        // show up in whichever field it touched.
        state.lineWidthBytes = 11;
        state.linesPerPage = 22;
        state.leftMarginChars = 33;
        EXPECT_FALSE(computeWidth(s, state));
        EXPECT_FALSE(computeLinesPerPage(s, state));
        EXPECT_EQ(state.lineWidthBytes, 11);
        EXPECT_EQ(state.linesPerPage, 22);
        EXPECT_EQ(state.leftMarginChars, 33);
    }
}

TEST(Geometry, MarginAndAdjustmentRefusals) {
    // The margin may have spaces around it but no sign, fraction, unit or full-width digits; the
    // adjustment needs its sign unless it is 0. The upper limit depends on the paper: Ａ３横 at 373
    // mm leaves 188 - 186 = 2, at 374 mm only 1. An unknown paper is not refused here, and 574 is
    // then the limit.
    const struct {
        const char* paper;
        const char* margin;
        const char* adjust;
        bool refused;
    } cases[] = {
        {"Ａ４縦", "", "0", true},      {"Ａ４縦", "abc", "0", true},
        {"Ａ４縦", "-1", "0", true},    {"Ａ４縦", "1.5", "0", true},
        {"Ａ４縦", "10mm", "0", true},  {"Ａ４縦", "+5", "0", true},
        {"Ａ４縦", "１０", "0", true},  {"Ａ４縦", "99999999999", "0", true},
        {"Ａ４縦", " 10 ", "0", false}, {"Ａ４縦", "0", "0", false},
        {"Ａ４縦", "181", "0", false},  {"Ａ４縦", "182", "0", true},  // width 2, width 1
        {"Ａ３横", "373", "0", false},  {"Ａ３横", "374", "0", true},
        {"Ｂ５縦", "157", "0", false},  {"Ｂ５縦", "158", "0", true},
        {"wrong", "574", "0", false},   {"wrong", "575", "0", true},  // the printed range
        {"Ａ４縦", "10", "", true},     {"Ａ４縦", "10", "11", true},
        {"Ａ４縦", "10", "+11", true},  {"Ａ４縦", "10", "-0", true},
        {"Ａ４縦", "10", "1", true},    {"Ａ４縦", "10", " +1", true},
        {"Ａ４縦", "10", "-10", false}, {"Ａ４縦", "10", "+10", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << " [" << c.margin << "] [" << c.adjust << "]");
        const QString message =
            checkPageSettings({QString::fromUtf8(c.paper), QString::fromUtf8(c.margin),
                               QString::fromUtf8(c.adjust), false, false});
        EXPECT_EQ(!message.isEmpty(), c.refused) << message.toStdString();
    }
}

TEST(Geometry, EveryAcceptedMarginLeavesAUsableWidth) {
    const char* adjust[] = {"-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0",
                            "+1",  "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10"};
    for (const Row& r : kResults) {
        for (bool reduced : {false, true}) {
            for (int mm = 0; mm <= 600; ++mm) {
                const PageSettings s{QString::fromUtf8(r.paper), QString::number(mm), "0", true,
                                     reduced};
                // Refused margins are skipped, as the promise covers only what the check lets
                // through.
                if (!checkPageSettings(s).isEmpty()) continue;
                SharedState state;
                ASSERT_TRUE(computeWidth(s, state));
                ASSERT_GE(state.lineWidthBytes, 2) << r.paper << " " << mm;
                ASSERT_LE(mm, 574);
            }
        }
        for (const char* a : adjust) {
            const PageSettings s{QString::fromUtf8(r.paper), "10", QString::fromUtf8(a), true,
                                 false};
            EXPECT_EQ(checkPageSettings(s), QString()) << a;
            SharedState state;
            ASSERT_TRUE(computeLinesPerPage(s, state));
            // The lowest count is Ｂ５横 with page numbers, 37 - 10 = 27. The ceiling is that of
            // reduced Ａ３縦, 161 + 10 = 171.
            EXPECT_GE(state.linesPerPage, 27);
            EXPECT_LE(state.linesPerPage, 171);
        }
    }
}

// The printed margin and the width's margin come from one reading of the text: what the check
// accepts gives its millimetres, anything else counts as 0 mm for both.
TEST(Geometry, OneReadingOfTheMarginForPrintAndWidth) {
    const std::pair<const char*, int> cases[] = {
        {"10", 10}, {" 12 ", 12}, {"0", 0}, {"", 0}, {"abc", 0}, {"-5", 0}, {"+5", 0}, {"7.5", 0}};
    for (const auto& [text, mm] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(marginMillimetresOf(QString::fromUtf8(text)), mm);
        const PageSettings s{QStringLiteral("Ａ４縦"), QString::fromUtf8(text), "0", false, false};
        // Integer division, as in the width: 12 mm gives 6 characters, and a text read as 0 mm
        // gives none.
        EXPECT_EQ(leftMarginCharsOf(s), mm / 2);
    }
}

}  // namespace
