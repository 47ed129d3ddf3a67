// Shaping as the sheet shows it: the real renderer's PDF turned into pixels with pdftoppm, cell
// by cell. pdftotext gives the characters of a glyph, not which form of the letter was drawn
// nor, inside a right-to-left word, where: only the picture of each cell tells. At 300 dpi a
// half-width column of 12-point type is 25 pixels wide, so a glyph drawn in another column of
// another line is the same picture moved by whole pixels.
#include <cstdlib>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "pdftools.h"
#include "platform/qt/pdfrender.h"

namespace {

constexpr int kDpi = 300;
constexpr int kColumnPx = 25;                // 6 points at 300 dpi
constexpr double kLeftPx = 5 / 25.4 * kDpi;  // the 5 mm margin
constexpr int kBandPx = 160;                 // the first line and its marks

// The top band of a sheet holding one line of 12-point Gothic, as pdftoppm paints it.
QImage renderedLine(const QString& line) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("line.pdf"));
    {
        QFile file(pdf);
        if (!file.open(QIODevice::WriteOnly)) return {};
        PdfRender render(
            [&file](const char* data, std::size_t size) {
                return file.write(data, qint64(size)) == qint64(size);
            },
            QStringLiteral("line"));
        PrintScript script;
        script.pageSize = QPageSize(QPageSize::A4);
        script.marginsMm = QMarginsF(5, 5, 5, 5);
        script.fonts.push_back(
            ScriptFont{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), 12});
        script.pages.push_back({ScriptLine{0, 240, 0, line}});
        render.addDocument(script);
        if (!render.finish()) return {};
    }
    const QString png = dir.filePath(QStringLiteral("line"));
    pdftools::run(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-gray"),
         QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-W"),
         QStringLiteral("1200"), QStringLiteral("-H"), QString::number(kBandPx), pdf, png});
    return QImage(png + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The picture of the cell that starts at a column and takes `columns` columns, without its
// edges: a joining stroke reaches a pixel or two into the next cell.
QImage cell(const QImage& line, int column, int columns = 2) {
    constexpr int kEdgePx = 3;
    const int left = static_cast<int>(kLeftPx + 0.5) + column * kColumnPx + kEdgePx;
    return line.copy(left, 0, columns * kColumnPx - 2 * kEdgePx, line.height());
}

// How many pixels of two pictures of one size differ noticeably.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) n += std::abs(p[x] - q[x]) > 32;
    }
    return n;
}

int inked(const QImage& a) {
    QImage white(a.size(), QImage::Format_Grayscale8);
    white.fill(255);
    return differing(a, white);
}

constexpr int kDifferent = 20;  // a glyph of another form differs in more pixels than this

TEST(ShapedPage, ArabicLettersTakeTheirJoiningFormsInVisualOrder) {
    const QString beh = QStringLiteral("\u0628"), dal = QStringLiteral("\u062F");
    const QImage lone = cell(renderedLine(beh), 0);
    const QImage loneDal = cell(renderedLine(dal), 0);
    ASSERT_GT(inked(lone), kDifferent) << "no glyph for Arabic: is fonts-dejavu-core installed?";

    // Six behs joined: from the left final, medial four times, initial; none looks as it does
    // alone, the medial ones between medial ones alike.
    const QImage six = renderedLine(beh.repeated(6));
    const QImage finalForm = cell(six, 0), medial = cell(six, 4), initial = cell(six, 10);
    for (int column = 0; column < 12; column += 2) {
        SCOPED_TRACE(column);
        EXPECT_GT(differing(cell(six, column), lone), kDifferent);
    }
    EXPECT_EQ(differing(medial, cell(six, 6)), 0);
    EXPECT_GT(differing(initial, finalForm), kDifferent);
    EXPECT_GT(differing(initial, medial), kDifferent);
    EXPECT_GT(differing(finalForm, medial), kDifferent);

    // Beh then dal: both joined, the dal in its final form.
    const QImage behDal = renderedLine(beh + dal);
    EXPECT_GT(differing(cell(behDal, 0), loneDal), kDifferent);
    EXPECT_GT(differing(cell(behDal, 2), lone), kDifferent);

    // Dal then beh: a dal joins nothing after it, so both stand alone, the dal, first in
    // reading order, on the right.
    const QImage dalBeh = renderedLine(dal + beh);
    EXPECT_EQ(differing(cell(dalBeh, 0), lone), 0);
    EXPECT_EQ(differing(cell(dalBeh, 2), loneDal), 0);
}

TEST(ShapedPage, AHebrewWordReadsFromTheRightAfterLeftToRightText) {
    // "ab" then שלום: the word's first letter in the rightmost of its cells.
    const QString word = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const QImage line = renderedLine(QStringLiteral("ab") + word);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QImage alone = cell(renderedLine(word.mid(i, 1)), 0);
        ASSERT_GT(inked(alone), kDifferent);
        EXPECT_EQ(differing(cell(line, 2 + (3 - i) * 2), alone), 0);
    }
    EXPECT_EQ(differing(cell(line, 0, 2), cell(renderedLine(QStringLiteral("ab")), 0, 2)), 0);
}

TEST(ShapedPage, ADecomposedAccentIsOneCellWithItsLetter) {
    // e + U+0301 takes one column: the x after it stands in column 1 as after a plain e, and
    // the accent is drawn over the e, not in a cell of its own.
    const QImage decomposed = renderedLine(QStringLiteral("e\u0301x"));
    const QImage plain = renderedLine(QStringLiteral("ex"));
    EXPECT_EQ(differing(cell(decomposed, 1, 1), cell(plain, 1, 1)), 0);
    EXPECT_GT(differing(cell(decomposed, 0, 1), cell(plain, 0, 1)), kDifferent / 4);
    EXPECT_EQ(differing(cell(decomposed, 2, 4), cell(plain, 2, 4)), 0);
}

}  // namespace
