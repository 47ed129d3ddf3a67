// Files printed through the real backend to PDF and read back with pdftotext -bbox: every
// character of the file on the sheet, at the column the cutting rule gives, inside the
// printable area, each page one sheet.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "document/geometry.h"
#include "pdftools.h"
#include "platform/qt/pdfrender.h"
#include "platform/qt/qtprinter.h"
#include "printfixture.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"

namespace {

// 5 mm in points, about 14.17. Expected positions are measured from here, so with no margin column
// n of 12-point text starts at 14.17 + 6n.
constexpr double kEdgePt = 5 / 25.4 * 72;  // the printable area's distance from the sheet edge
// A tenth of a 6-point column and about a sixth of a 3.5-point one: rounding passes, but text that
// is one column off fails in both sizes.
constexpr double kTolerancePt = 0.6;

// The tests fill this by position, so the order of the fields matters; two flags swapped here
// would still compile in every test.
struct Settings {
    const char* paper = "Ａ４縦";
    int margin = 0;
    const char* adjust = "0";
    // Object name of a radio button on the form. print() dereferences what findChild returns for
    // it, so a button of this name has to exist.
    const char* font = "optgo";
    bool reduced = false;
    bool pageNumbers = false;
};

// One print job of a file with the given settings into a PDF folder of its own.
class PrintedPage : public PrintFixture {
protected:
    QStringList print(const QByteArray& file, const Settings& s) {
        // A test may call print() several times with the same folder. Old PDFs go first, so the
        // list returned at the end holds this run's files alone.
        for (const QString& f : pdftools::pdfsIn(folder.path())) QFile::remove(f);
        QtPrinter::Options o;
        o.forcePdf = true;
        o.pdfFolder = folder.path();
        printer = std::make_unique<QtPrinter>(o);
        app = std::make_unique<App>(
            Services{t.dialogs, *printer, t.clipboard, t.userStore, t.programInfo, t.eventPump});
        frmzelv& m = app->windows.zelv();
        m.cmbtype->setEditText(QString::fromUtf8(s.paper));
        m.txtleftmage->setText(QString::number(s.margin));
        m.cmbpage->setEditText(QString::fromUtf8(s.adjust));
        m.findChild<QRadioButton*>(QString::fromLatin1(s.font))->setChecked(true);
        m.chksmall->setChecked(s.reduced);
        m.chkpage->setChecked(s.pageNumbers);
        m.captionBeforeProgress = QStringLiteral("ZELV");
        // Fontsetup prints in this font when optizon is chosen, so the name has to be in the state
        // before the job runs.
        app->state.printerFontName = printer->fontName();
        const QString path = t.writeFile(QStringLiteral("printed.txt"), file);
        // Taken from the form, so it comes after the widgets are set; both compute calls below
        // work from this object.
        const PageSettings settings = pageSettings(m);
        // The width comes before the load because the lines are cut to it, and the lines per page
        // before the print. EXPECT is used because a fatal assertion cannot stand in a function
        // that returns a value.
        EXPECT_TRUE(computeWidth(settings, app->state));
        EXPECT_TRUE(Loadlines(*app, path, false, false));
        EXPECT_TRUE(computeLinesPerPage(settings, app->state));
        app->windows.zelv().printLoadedDocument(s.pageNumbers);
        // Hands the job on, so that the PDF is in the folder when it is listed next.
        printer->flush();
        return pdftools::pdfsIn(folder.path());
    }

    // The stored pieces, as the print job sends them.
    QStringList pieces() const {
        // One entry for each stored piece, not for each line of the file: a line wider than the
        // width is stored as two or more.
        QStringList l;
        for (std::int64_t i = 0; i < app->state.document.totalLines; ++i)
            l << app->state.document.line(i);
        return l;
    }

    QTemporaryDir folder;
    std::unique_ptr<QtPrinter> printer;
    // Built from *printer, and declared after it so that it is destroyed first at the end of the
    // test.
    std::unique_ptr<App> app;
};

struct ExpectedWord {
    QString text;
    // Counted from 0 at the start of the piece.
    int column;
    // Width of the word alone, so it ends at column + columns.
    int columns;
};

// The words of a piece as it prints: a tab advances to the next multiple of 8 from the piece's
// start; blanks and tabs separate words.
std::vector<ExpectedWord> wordsOf(const QString& piece, int* width = nullptr) {
    std::vector<ExpectedWord> words;
    int column = 0;
    bool inWord = false;
    for (QChar c : piece) {
        if (c == QLatin1Char('\t') || c == QLatin1Char(' ')) {
            // A tab takes at least one column: from column 7 it takes 1, and from column 8,
            // already on a stop, it takes 8 and lands on 16.
            column += c == QLatin1Char('\t') ? 8 - column % 8 : 1;
            inWord = false;
            continue;
        }
        // A word opens at the column reached so far and then grows with each character. "全角" opens
        // at 0 and takes 4 columns, so the tab after it moves from 4 to 8.
        if (!inWord) words.push_back(ExpectedWord{QString(), column, 0});
        inWord = true;
        words.back().text += c;
        words.back().columns += pageColumnsOf(c);
        column += pageColumnsOf(c);
    }
    // Blanks and tabs at the end count too, so this can lie beyond the end of the last word.
    if (width) *width = column;
    return words;
}

double pageWidthPt(const QString& pdf) { return pdftools::pageSizePoints(pdf).width(); }
double pageHeightPt(const QString& pdf) { return pdftools::pageSizePoints(pdf).height(); }

// wordsOf() predicts the place of each word from the stored pieces, and the boxes read from the
// PDF must agree in the same order. Starting from the pieces and not the lines matters at a cut: a
// word split there is read back as two words, the second at column 0 of its own piece.
TEST_F(PrintedPage, TabsStopEveryEightColumnsOfTheirPieceAndStayInsideTheWidth) {
    // The first lines sit on both sides of a tab stop. Twelve tabs alone reach column 96, and five
    // tabs with 87 letters reach 40 + 87 = 127, so both lines are cut at widths of 87 and 80 but
    // fit in the reduced width of 80 * 17 / 10 = 136.
    const QStringList lines = {
        QStringLiteral("\tcolumn0"),
        QStringLiteral("1234567\tseven"),
        QStringLiteral("12345678\teight"),
        QStringLiteral("mid\tword\tx"),
        QString(12, QLatin1Char('\t')) + QStringLiteral("TAB12"),
        QStringLiteral("全角\t後"),
        QString(5, QLatin1Char('\t')) + QStringLiteral("ABCDEFGHIJ").repeated(8) +
            QStringLiteral("abcdefg"),
        QStringLiteral("日本語の文章の後に\tタブ\tと\t半角\tmixed"),
    };
    const Settings settings[] = {
        {"Ａ４縦", 10, "0", "optgo", false, false},  // 87 columns at 12 points
        {"Ｂ５縦", 0, "0", "optmin", false, false},  // 80 columns
        {"Ｂ５縦", 0, "0", "optgo", true, false},    // 7 points
    };
    for (const Settings& s : settings) {
        SCOPED_TRACE(std::string(s.paper) + " margin " + std::to_string(s.margin) +
                     (s.reduced ? " 7P" : ""));
        QByteArray file;
        for (const QString& l : lines) file += TestApp::sjis(l) + "\r\n";
        const QStringList files = print(file, s);
        ASSERT_EQ(files.size(), 1);
        const int width = app->state.lineWidthBytes;
        // A half-width column is half the font size: 7 / 2 or 12 / 2 points.
        const double column = s.reduced ? 3.5 : 6;
        // The margin is 57 twips per millimetre and a point is 20 twips: 10 gives 570 twips or
        // 28.5 points, so text starts at about 42.67. The divisor is 20.0 because an integer
        // division would drop the half point.
        const double left = kEdgePt + s.margin * 57 / 20.0;
        const double right = pageWidthPt(files[0]) - kEdgePt;

        std::vector<ExpectedWord> expected;
        for (const QString& piece : pieces()) {
            int used = 0;
            for (const ExpectedWord& w : wordsOf(piece, &used)) expected.push_back(w);
            // Counts tabs at their expanded width, so a cutter that took a tab for one column
            // would fail here.
            EXPECT_LE(used, width) << piece.toStdString();
        }
        const auto pages = pdftools::words(files[0]);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<pdftools::Word>& got = pages[0];
        // Lists what was found and where, for the message when the counts differ and the loop
        // below is not reached.
        std::string seen;
        for (const pdftools::Word& w : got)
            seen += w.text.toStdString() + "@" + std::to_string(w.xMin) + " ";
        // The loop indexes both lists with one counter, so their sizes have to agree first.
        ASSERT_EQ(got.size(), expected.size()) << seen;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(expected[i].text.toStdString());
            EXPECT_EQ(got[i].text, expected[i].text);
            // With margin 10, "column0" after its tab stands at column 8: 42.67 + 8 * 6 = 90.67
            // points. It is 7 columns wide and ends at 132.67.
            EXPECT_NEAR(got[i].xMin, left + expected[i].column * column, kTolerancePt);
            EXPECT_NEAR(got[i].xMax, left + (expected[i].column + expected[i].columns) * column,
                        kTolerancePt);
            // Does not depend on the predicted columns: even a word that stands where the pieces
            // put it must end inside the printable area.
            EXPECT_LE(got[i].xMax, right + kTolerancePt);
        }
        // The stored bytes keep their tabs.
        QString joined = pieces().join(QString());
        // The lines hold 27 tabs. A tab lost or doubled at a cut, or replaced by blanks in the
        // store, changes the count.
        EXPECT_EQ(joined.count(QLatin1Char('\t')),
                  QString(lines.join(QString())).count(QLatin1Char('\t')));
    }
}

// A line exactly as wide as the page must come back as one piece on one page and as one word.
// Glyphs wider than their cells would move its end to the right, and gaps between them could split
// the word.
TEST_F(PrintedPage, AWidthFillingLineFitsInEveryFontAndPaper) {
    const char* papers[] = {"Ａ３横", "Ａ３縦", "Ｂ４横", "Ｂ４縦",
                            "Ａ４横", "Ａ４縦", "Ｂ５横", "Ｂ５縦"};
    const char* fonts[] = {"optgo", "optmin", "optizon"};
    for (const char* paper : papers)
        for (const char* font : fonts)
            for (bool reduced : {false, true}) {
                SCOPED_TRACE(std::string(paper) + " " + font + (reduced ? " 7P" : ""));
                // A name missing from the table gives a null pointer, and baseWidth is read
                // through this one.
                const PaperType* type = findPaper(QString::fromUtf8(paper));
                ASSERT_NE(type, nullptr);
                Settings s{paper, 0, "0", font, reduced, false};
                // Full-width and half-width characters in turn, filled up to the width.
                const int width = reduced ? type->baseWidth * 17 / 10 : type->baseWidth;
                // Each pair is 3 columns wide but 2 characters long, which the next line uses to
                // count back. For a width of 92, 30 pairs make 60 characters and 60 / 2 * 3 = 90
                // columns, and two "b" fill the rest. The reduced width is rounded down: 92 * 17 /
                // 10 = 156, which 52 pairs fill exactly.
                QString line = QStringLiteral("漢a").repeated(width / 3);
                line += QString(width - line.size() / 2 * 3, QLatin1Char('b'));
                const QStringList files = print(TestApp::sjis(line) + "\r\n", s);
                ASSERT_EQ(files.size(), 1);
                // Holds because the margin is 0; a margin takes columns away, as on Ａ４縦, where 10
                // leaves 87 of 92.
                ASSERT_EQ(app->state.lineWidthBytes, width);
                // The line is not cut although it reaches the last column, so the limit itself
                // still belongs to the piece.
                ASSERT_EQ(pieces(), QStringList{line});
                const auto pages = pdftools::words(files[0]);
                ASSERT_EQ(pages.size(), 1u);
                ASSERT_EQ(pages[0].size(), 1u);
                EXPECT_EQ(pages[0][0].text, line);
                const double column = reduced ? 3.5 : 6;
                // For 92 columns of 6 points the line ends at 14.17 + 552 = 566.17.
                EXPECT_NEAR(pages[0][0].xMax, kEdgePt + width * column, kTolerancePt);
                EXPECT_LE(pages[0][0].xMax, pageWidthPt(files[0]) - kEdgePt + kTolerancePt);
            }
}

// Lines added through the adjustment must not push text or the page number off the sheet or onto
// another one. The lines per page are read back from the state after the run, and the expected
// pages follow from that number.
TEST_F(PrintedPage, AddedLinesStayOnOneSheetWithTheirPageNumber) {
    const Settings settings[] = {
        {"Ａ４縦", 10, "+1", "optgo", false, true},
        {"Ａ４縦", 10, "+10", "optmin", false, true},
        {"Ａ３縦", 10, "+10", "optgo", true, true},
        {"Ａ４縦", 10, "+10", "optizon", false, false},
    };
    for (const Settings& s : settings) {
        SCOPED_TRACE(std::string(s.paper) + " " + s.adjust + (s.reduced ? " 7P" : ""));
        // None of these lines is wider than 11 columns, so none is cut and 400 lines are 400
        // pieces. The number in each makes a lost, doubled or swapped line show.
        QStringList lines;
        // Two full pages (the exact count is only known after the geometry): enough lines for
        // the largest page of the table.
        for (int i = 1; i <= 400; ++i) lines << QStringLiteral("行%1の文章").arg(i);
        QByteArray file;
        for (const QString& l : lines) file += TestApp::sjis(l) + "\r\n";
        const QStringList files = print(file, s);
        const int perPage = static_cast<int>(app->state.linesPerPage);
        // Divides the line count below, so zero has to stop the test here.
        ASSERT_GT(perPage, 0);
        // The run is one file, each page of the job one sheet of it.
        ASSERT_EQ(files.size(), 1);
        const auto pages = pdftools::words(files[0]);
        // Rounds up, as a last page that is partly filled is a sheet too: with 60 lines a page,
        // (400 + 59) / 60 = 7, the last one holding 40.
        ASSERT_EQ(static_cast<int>(pages.size()), (400 + perPage - 1) / perPage);
        const double bottom = pageHeightPt(files[0]) - kEdgePt;
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(p + 1);
            QStringList expected = lines.mid(p * perPage, perPage);
            // Comes after the last text line, so a full page has one line more than linesPerPage
            // when numbers are on.
            if (s.pageNumbers) expected << QStringLiteral("- %1 -").arg(p + 1);
            EXPECT_EQ(pdftools::text(files[0], p + 1), expected);
            double previous = 0;
            for (const pdftools::Word& w : pages[static_cast<size_t>(p)]) {
                EXPECT_GE(w.yMin, kEdgePt - kTolerancePt);
                EXPECT_LE(w.yMax, bottom + kTolerancePt);
                // Words are read from the top down, so a step back up would mean a line or the
                // page number drawn over earlier text. The tolerance covers words of one line
                // whose tops differ slightly.
                EXPECT_GE(w.yMin, previous - kTolerancePt);
                previous = w.yMin;
            }
        }
    }
}

TEST_F(PrintedPage, ThePdfIsTitledWithTheFileName) {
    const QStringList files = print(TestApp::sjis(QStringLiteral("本文")) + "\r\n", Settings{});
    ASSERT_EQ(files.size(), 1);
    // print() writes the bytes to printed.txt in a folder; the title is the bare name without that
    // folder.
    EXPECT_EQ(pdftools::title(files[0]), QStringLiteral("printed.txt"));
}

// The characters a PDF holds, page after page and line after line, blanks left out.
QString printedCharacters(const QString& pdf) {
    // Words are joined with nothing between them, so neither a blank nor a cut into two pieces
    // shows, and the result compares with one plain string.
    QString all;
    for (const auto& page : pdftools::words(pdf))
        for (const pdftools::Word& w : page) all += w.text;
    return all;
}

// The characters of a text as they print: blanks and tabs left out, control characters as
// their placeholders.
QString asPrinted(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
        const char32_t shown = cp932::shownAs(c.unicode());
        // The cast keeps one UTF-16 unit, so the placeholder has to lie below U+10000.
        out += QChar(static_cast<char16_t>(shown));
    }
    return out;
}

QByteArray repeated(const QByteArray& b, int n) { return b.repeated(n); }

TEST_F(PrintedPage, EveryCharacterOfAnOddFileReachesThePageInsideTheWidth) {
    const QByteArray bad = "\xEF\xBF\xBD";  // U+FFFD, one for every byte that is no character
    auto utf8 = [](const QString& s) { return s.toUtf8(); };
    // Some cases are Shift-JIS and some UTF-8, and nothing in a case says which; the bytes alone
    // have to tell.
    struct Case {
        const char* name;
        // Raw bytes and not a QString, because a damaged sequence could not be written as text.
        QByteArray file;
        QString printed;  // what the page holds, blanks aside
    } cases[] = {
        {"UTF-8 yen signs counted one column each", utf8(QString(92, QChar(0xA5)) + "\n"),
         QString(92, QChar(0xA5))},
        {"UTF-8 overlines and minus signs",
         utf8(QString(60, QChar(0x203E)) + QString(20, QChar(0x2212)) + "end\n"),
         QString(60, QChar(0x203E)) + QString(20, QChar(0x2212)) + "end"},
        {"a sales paragraph with yen amounts",
         utf8(QStringLiteral("今期の利益は¥777,778です。前期の利益は¥1,234,567、").repeated(4) +
              "\n"),
         QStringLiteral("今期の利益は¥777,778です。前期の利益は¥1,234,567、").repeated(4)},
        // (the NUL bytes and the "A" end the first piece of 87 columns, where a wider drawing
        // of the bytes pushes the "A" past the edge)
        {"NUL bytes", QByteArray(83, 'x') + QByteArray(3, '\0') + "ABC\r\n",
         QString(83, QLatin1Char('x')) + QString(3, QChar(0xFFFD)) + "ABC"},
        {"0x80 before every x", repeated(QByteArray("\x80x"), 46) + "\r\n",
         QStringLiteral("\uFFFDx").repeated(46)},
        {"unassigned pairs before kana",
         repeated(QByteArray("\xEB\x40"), 10) + repeated(TestApp::sjis(QStringLiteral("あ")), 36) +
             "\r\n",
         QStringLiteral("\uFFFD\uFFFD").repeated(10) + QString(36, QChar(0x3042))},
        {"0xA0 and 0xFD-0xFF, a lone lead byte at the end",
         repeated(QByteArray("\xA0\xFD\xFE\xFFz"), 20) + "\x82\r\n",
         QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFDz").repeated(20) + QChar(0xFFFD)},
        {"user-defined characters no font has",
         repeated(QByteArray("\xF0\x40\xF9\xFC"), 23) + "x\r\n",
         QStringLiteral("\uE000\uE757").repeated(23) + "x"},
        {"control characters", repeated(QByteArray("a\x0C" "b\x1B" "c\x01"), 16) + "END\r\n",
         asPrinted(QStringLiteral("a\x0C" "b\x1B" "c\x01").repeated(16) + "END")},
        {"a genuine U+FFFD in UTF-8", utf8(QStringLiteral("日本") + QString(90, QChar(0xFFFD))) +
             "\n" + bad + "\xFF\n", QStringLiteral("日本") + QString(92, QChar(0xFFFD))},
        {"noncharacters in UTF-8 (cairo refuses them and drew nothing more on the page)",
         utf8(QStringLiteral("Z\uFFFF文\u0301 \uFDD0あ")) + "\xF0\n" +
             utf8(QStringLiteral("次の行")) + "\n",
         QStringLiteral("Z\uFFFD文\u0301\uFFFDあ\uFFFD次の行")},
        {"a mark no font has, after a letter, a blank and a damaged byte",
         utf8(QStringLiteral("日本語のテキスト y\u0740z \u0740x")) + "\xCE" +
             utf8(QStringLiteral("\u0740!")) + "\n",
         QStringLiteral("日本語のテキストy\u0740z \u0740x\uFFFD\u0740!")},
        {"a UTF-8 document with one damaged byte",
         utf8(QStringLiteral("この文書は UTF-8 で書かれています。").repeated(3)) + "\xFF\n" +
             utf8(QStringLiteral("二行目も、そのまま印刷されます。").repeated(30)),
         QStringLiteral("この文書はUTF-8で書かれています。").repeated(3) + QChar(0xFFFD) +
             QStringLiteral("二行目も、そのまま印刷されます。").repeated(30)},
    };
    // At margin 10 the width is 87 columns, and many cases go past it to force a cut among the odd
    // characters: 92 yen signs become pieces of 87 and 5, and ten unassigned pairs, each shown as
    // two one-column marks, with 36 kana make 20 + 72 = 92.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Settings s{"Ａ４縦", 10, "0", "optgo", false, false};
        const QStringList files = print(c.file, s);
        ASSERT_EQ(files.size(), 1);
        // Compares the whole text in order, so a character that is dropped, doubled or moved
        // across a cut fails here wherever it stands.
        EXPECT_EQ(printedCharacters(files[0]), c.printed);
        const double right = pageWidthPt(files[0]) - kEdgePt;
        const double left = kEdgePt + 10 * 57 / 20.0;
        const int width = app->state.lineWidthBytes;
        for (const auto& page : pdftools::words(files[0]))
            for (const pdftools::Word& w : page) {
                EXPECT_LE(w.xMax, right + kTolerancePt) << w.text.toStdString();
                // Tighter than the check before it: 87 columns end at 42.67 + 522 = 564.67, while
                // the printable area goes on to about 581, room enough for two columns too many.
                EXPECT_LE(w.xMax, left + width * 6 + kTolerancePt) << w.text.toStdString();
            }
        // Every piece is drawn at the columns the cutter gave it: its last word ends at the
        // piece's width.
        for (const QString& piece : pieces()) {
            int used = 0;
            // Called for the width alone; the words it returns are not needed.
            wordsOf(piece, &used);
            EXPECT_LE(used, width) << piece.toStdString();
        }
    }
}

TEST_F(PrintedPage, AControlCharacterTakesItsOneColumnOnThePage) {
    // "b" after FF, ESC or another C0 byte stands where the cutter counted it: column 2.
    for (const char* line : {"a\x0C" "b", "a\x1B" "b", "a\x01" "b", "a\x7F" "b"}) {
        // Shown as a number, since the character itself would not be readable in a failure
        // message.
        SCOPED_TRACE(static_cast<int>(line[1]));
        const QStringList files =
            print(QByteArray(line) + " next\r\n", Settings{"Ａ４縦", 0, "0", "optgo", false, false});
        ASSERT_EQ(files.size(), 1);
        const auto pages = pdftools::words(files[0]);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].size(), 2u);
        EXPECT_EQ(pages[0][0].text, asPrinted(QString::fromLatin1(line)));
        // Three characters in three columns end at 14.17 + 18 = 32.17. The blank takes column 3,
        // so "next" starts at column 4, at 38.17; a control character without a column would shift
        // both to the left.
        EXPECT_NEAR(pages[0][0].xMax, kEdgePt + 3 * 6, kTolerancePt);
        EXPECT_NEAR(pages[0][1].xMin, kEdgePt + 4 * 6, kTolerancePt);
    }
}

TEST_F(PrintedPage, ACharacterNoFontHasIsABoxInItsColumns) {
    // The two bytes F0 40 are one user-defined character, read as U+E000 and two columns wide.
    const QStringList files = print(QByteArray("a\xF0\x40z\r\n"), Settings{"Ａ４縦", 0, "0",
                                                                           "optgo", false, false});
    ASSERT_EQ(files.size(), 1);
    const auto pages = pdftools::words(files[0]);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    // The box still carries its character, so the text can be read back from the PDF.
    EXPECT_EQ(pages[0][0].text, QStringLiteral("a\uE000z"));
    // One column for "a", two for the box and one for "z": the word ends at 14.17 + 24 = 38.17.
    EXPECT_NEAR(pages[0][0].xMax, kEdgePt + 4 * 6, kTolerancePt);
}

// A cluster may be several code points but takes only the columns of its base. The first part
// checks this with a word after a row of clusters, whose place shows how many columns they took;
// the second checks the order and place of a right-to-left run between two left-to-right words.
TEST_F(PrintedPage, AClusterIsOneCellOfItsBaseShapedAndRightToLeftRunsReadInVisualOrder) {
    struct Case {
        const char* name;
        QString cluster;
        int columns;  // of its base
    } cases[] = {
        {"e and a combining acute", QStringLiteral("e\u0301"), 1},
        {"か and a combining voiced mark", QStringLiteral("か\u3099"), 2},
        {"a thumb with a skin tone", QStringLiteral("👍\U0001F3FD"), 2},
        {"a family joined by zero-width joiners", QStringLiteral("👨\u200D👩\u200D👧"), 2},
        {"a flag", QStringLiteral("🇯🇵"), 2},
        {"a heart with its emoji selector", QStringLiteral("❤\uFE0F"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 40 clusters, then a word: the cut and the page count each cluster as one cell.
        const QString line = QStringLiteral("日本 ") + c.cluster.repeated(40) + QStringLiteral(" end");
        const QStringList files =
            print(line.toUtf8() + "\n", Settings{"Ａ４縦", 0, "0", "optgo", false, false});
        ASSERT_EQ(files.size(), 1);
        // "日本 " takes 5 columns and " end" takes 4. One-column clusters give 5 + 40 + 4 = 49 and
        // two-column ones 89, both within 92. Counting the three people of the family one by one
        // would give 6 columns a cluster and 240 for the row, and cut the line.
        const int columns = 5 + 40 * c.columns + 4;
        ASSERT_EQ(pieces().size(), columns > 92 ? 2 : 1);
        const auto pages = pdftools::words(files[0]);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_GE(pages[0].size(), 3u);
        // Whatever the page holds of the clusters, they are all there, in their cells.
        QString printed;
        for (const pdftools::Word& w : pages[0]) printed += w.text;
        QString expected = line;
        // The words read back carry no blanks, so they are taken out of the expected text too.
        expected.remove(QLatin1Char(' '));
        EXPECT_EQ(printed, expected);
        const pdftools::Word& clusters = pages[0][1];
        if (columns <= 92) {
            EXPECT_NEAR(clusters.xMin, kEdgePt + 5 * 6, kTolerancePt);
            // (narrower glyphs leave gaps that may split the clusters into several words)
            EXPECT_EQ(pages[0].back().text, QStringLiteral("end"));
            // The word before "end" is the last of the clusters, however many words they were
            // split into, so its right side is where the row ends.
            EXPECT_LE(pages[0][pages[0].size() - 2].xMax,
                      kEdgePt + (5 + 40 * c.columns) * 6 + kTolerancePt);
            // One blank after the row: with two-column clusters "end" stands at column 86, at
            // 14.17 + 516 = 530.17.
            EXPECT_NEAR(pages[0].back().xMin, kEdgePt + (6 + 40 * c.columns) * 6, kTolerancePt);
        }
        for (const pdftools::Word& w : pages[0])
            EXPECT_LE(w.xMax, kEdgePt + 92 * 6 + kTolerancePt);
    }

    // Hebrew letters, one word each: the first of them stands rightmost, in the columns the
    // run takes.
    const QString hebrew = QStringLiteral("abc ש ל ו ם xyz");
    const QStringList files =
        print(hebrew.toUtf8() + "\n", Settings{"Ａ４縦", 0, "0", "optgo", false, false});
    ASSERT_EQ(files.size(), 1);
    const auto pages = pdftools::words(files[0]);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 6u);
    QStringList order;
    for (const pdftools::Word& w : pages[0]) order << w.text;
    // Words are listed from left to right, so the letters come in the reverse of their order in
    // the file while "abc" and "xyz" keep their places.
    EXPECT_EQ(order, (QStringList{"abc", QStringLiteral("ם"), QStringLiteral("ו"),
                                  QStringLiteral("ל"), QStringLiteral("ש"), "xyz"}));
    EXPECT_NEAR(pages[0][1].xMin, kEdgePt + 4 * 6, kTolerancePt);
    // The run starts at column 4, and its four letters of two columns with three blanks take 11.
    // After one more blank "xyz" stands at column 16, the same as if the run had not been turned
    // round.
    EXPECT_NEAR(pages[0][5].xMin, kEdgePt + 16 * 6, kTolerancePt);
}

}  // namespace
