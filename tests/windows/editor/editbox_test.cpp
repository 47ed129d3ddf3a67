#include "windows/editor/editbox.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include "document/encoding.h"
#include "document/textfile.h"
#include "fakeservices.h"
#include "platform/cp932.h"
#include "windows/editor/editrows.h"
#include "windows/textview.h"

namespace {

// The widest row of the first line, in pixels from the text's left edge.
int widestRow(EditBox& box) {
    const std::vector<int> starts = box.rowStartsOfLine(0);
    const int left = box.cursorRect(0).left();
    int widest = 0;
    for (std::size_t r = 1; r <= starts.size(); ++r) {
        const qsizetype end = r < starts.size() ? starts[r] : box.store().lineEnd(0);
        // The end of a row: after its last cluster, before the next row's first.
        const qsizetype last = end - 1;
        widest = std::max(widest, box.cursorRect(last).left() + int(box.columnWidth()) - left);
    }
    return widest;
}

int rowsOfFirstLine(EditBox& box) { return static_cast<int>(box.rowStartsOfLine(0).size()); }

TEST(EditBox, AFixedWrapWidthHoldsWhateverTheBoxsWidth) {
    EditBox box;
    TextView view(&box);
    view.setText(QString(2000, QLatin1Char('a')) + QStringLiteral("\r\n") +
                 QStringLiteral("日本語").repeated(300));
    box.setWrapWidth(400);
    box.resize(900, 300);
    box.show();
    const int wide = rowsOfFirstLine(box);
    EXPECT_GT(wide, 1);
    EXPECT_LE(widestRow(box), 400);
    EXPECT_GT(widestRow(box), 350);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);  // the text fits the box

    // Narrower than the wrap width: the same rows, reached by scrolling sideways.
    box.resize(250, 300);
    EXPECT_EQ(rowsOfFirstLine(box), wide);
    EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);

    // Typed text is laid out at the same width.
    view.setCaret(0);
    QTest::keyClicks(&box, QStringLiteral("bbbbbbbbbb"));
    box.horizontalScrollBar()->setValue(0);
    EXPECT_LE(widestRow(box), 400);
    EXPECT_EQ(view.text().left(10), QStringLiteral("bbbbbbbbbb"));

    // Back to the box's width.
    box.setWrapWidth(0);
    box.resize(900, 300);
    EXPECT_LT(rowsOfFirstLine(box), wide);
    EXPECT_GT(widestRow(box), 600);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
}

}  // namespace

namespace {

// The text read back is the box's text after every kind of edit, also one that keeps the
// number of characters, and after an undo.
TEST(EditBoxText, ReadsBackWhatTheBoxHoldsAfterEveryEdit) {
    EditBox box;
    TextView view(&box);
    const QString put = QStringLiteral("abc\r\n日本語\r\nxyz");
    view.setText(put);
    EXPECT_EQ(view.text(), put);
    view.setCaret(1);
    view.setSelectionLength(1);
    QTest::keyClicks(&box, QStringLiteral("B"));  // the same length as before
    EXPECT_EQ(view.text(), QStringLiteral("aBc\r\n日本語\r\nxyz"));
    box.undo();
    EXPECT_EQ(view.text(), put);
    view.setCaret(1);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(view.text(), QStringLiteral("a\r\nbc\r\n日本語\r\nxyz"));
    // Lone line ends become CR LF; a paragraph separator is a character like another.
    const struct {
        QString put, read;
    } odd[] = {
        {QStringLiteral("a\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\u2029b"), QStringLiteral("a\u2029b")},
        {QStringLiteral("a\r"), QStringLiteral("a\r\n")},
    };
    for (const auto& c : odd) {
        view.setText(c.put);
        EXPECT_EQ(view.text(), c.read);
        EXPECT_FALSE(box.isModified());
    }
}

}  // namespace

namespace {

// Where each cluster of a block's first line starts, in columns as the page counts them: a tab
// to the next multiple of 8, everything else cp932::columnsOf its base.
std::vector<int> pageColumns(const QString& text) {
    std::vector<int> starts;
    int column = 0;
    for (const TextCluster& c : clustersOf(text)) {
        starts.push_back(column);
        column += c.base == U'\t'         ? 8 - column % 8
                  : isCarriedByte(c.base) ? 1
                                          : cp932::columnsOf(c.base);
    }
    starts.push_back(column);
    return starts;
}

// Whether the cell holds ink of the text's colour.
bool cellHasInk(const QImage& image, QRectF cell, QColor background) {
    for (int y = static_cast<int>(cell.top()); y < static_cast<int>(cell.bottom()); ++y)
        for (int x = static_cast<int>(cell.left()) + 1; x < static_cast<int>(cell.right()); ++x)
            if (image.pixelColor(x, y) != background) return true;
    return false;
}

// A font size, and the font: the one the editor names (which the tests leave to fontconfig's
// choice) or the IPA font the program puts in its place, whose own advances mostly fit.
class EditBoxCells : public ::testing::TestWithParam<std::tuple<double, const char*>> {};

// Every character stands in the columns the page gives it, at every size: half-width one,
// full-width two, a tab to the next multiple of 8, a control character and a byte that is no
// character (U+FFFD) one; a cluster one cell of its base's width. The text is not changed.
TEST_P(EditBoxCells, EveryClusterStartsAtItsPageColumn) {
    const QStringList lines = {
        QStringLiteral("a\tb\x0C"
                       "c\x1B"
                       "d\x7F"
                       "e\x01|\u0085|\x0C\x0Cz"),
        QStringLiteral("\x0C\x0C\x0B"
                       "a\x0C"),
        QStringLiteral("¥100 ‾x−y café"),
        QStringLiteral("日本語 abc ｱｲｳ　全角"),
        QStringLiteral("\uFFFD\uFFFDx\uFFFD\uFFFFy"),
        // Bytes that are no character, as a file's text carries them for the save.
        decodeCarrying(std::string_view("a\x80\xFD"
                                        "b\x82\0c",
                                        7),
                       TextEncoding::Cp932)
            .text,
        QStringLiteral("e\u0301x か\u3099y 👍\U0001F3FDz"),
        QStringLiteral("αβ 😀 한국 ∑x"),
        QStringLiteral("\tx\t\tyyyyyyyyy\tz日\t|"),
    };
    EditBox box;
    QFont font(QString::fromUtf8(std::get<1>(GetParam())));
    font.setPointSizeF(std::get<0>(GetParam()));
    box.setFont(font);
    TextView view(&box);
    const QString text = lines.join(QStringLiteral("\r\n"));
    view.setText(text);
    box.resize(1400, 600);
    box.show();
    box.viewport()->repaint();
    const qreal column = box.columnWidth();
    ASSERT_GT(column, 0);
    const int left = box.cursorRect(0).left();
    for (int b = 0; b < lines.size(); ++b) {
        SCOPED_TRACE(lines[b].toStdString());
        ASSERT_EQ(box.rowStartsOfLine(b).size(), 1u);
        const qsizetype start = box.store().lineStart(b);
        const std::vector<TextCluster> clusters = clustersOf(lines[b]);
        const std::vector<int> columns = pageColumns(lines[b]);
        for (std::size_t k = 0; k < clusters.size(); ++k)
            EXPECT_NEAR(box.cursorRect(start + clusters[k].from).left() - left, columns[k] * column,
                        1.0)
                << "cluster " << k;
        EXPECT_NEAR(box.cursorRect(start + lines[b].size()).left() - left, columns.back() * column,
                    1.0);
    }
    EXPECT_EQ(view.text(), text);
    EXPECT_FALSE(box.isModified());
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditBoxCells,
                         ::testing::Combine(::testing::Values(9.0, 3.0, 13.0, 30.0),
                                            ::testing::Values("ＭＳ ゴシック", "IPAGothic")));

// A character without a visible form of its own shows its picture in its one column, in the
// text's colour and, selected, in the selection's.
TEST(EditBoxCells, AControlCharacterShowsItsPictureInItsColumn) {
    EditBox box;
    TextView view(&box);
    view.setText(
        QStringLiteral("a\x0C"
                       "b\x1B"
                       "c  \x00"
                       "d"));
    box.resize(600, 200);
    box.show();
    const QColor background = box.palette().color(QPalette::Base);
    auto cellOf = [&](int at) {
        box.viewport()->repaint();
        const QRect r = box.cursorRect(at);
        return QRectF(r.left(), r.top(), box.columnWidth(), r.height());
    };
    for (int at : {1, 3, 7}) {
        SCOPED_TRACE(at);
        const QRectF cell = cellOf(at);
        EXPECT_TRUE(cellHasInk(box.viewport()->grab().toImage(), cell, background));
        // The blanks beside it stay blank: the picture keeps to its column.
        if (at == 7) {
            const QRectF blank = cellOf(5);
            EXPECT_FALSE(cellHasInk(box.viewport()->grab().toImage(), blank, background));
        }
    }
    // Selected, the escape's picture is drawn in the selection's text colour on its colour.
    view.setCaret(3);
    view.setSelectionLength(1);
    const QRectF cell = cellOf(3);
    const QImage selected = box.viewport()->grab().toImage();
    const QColor ink = box.palette().color(QPalette::HighlightedText);
    const QColor highlight = box.palette().color(QPalette::Highlight);
    // Pixels nearer the selection's text colour than its background (the picture's strokes,
    // blended at this size), among the background's own.
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    int inked = 0, highlighted = 0;
    for (int y = static_cast<int>(cell.top()) + 1; y < static_cast<int>(cell.bottom()) - 1; ++y)
        for (int x = static_cast<int>(cell.left()) + 1; x < static_cast<int>(cell.right()); ++x) {
            const QColor c = selected.pixelColor(x, y);
            inked += distance(c, ink) < distance(c, highlight);
            highlighted += c == highlight;
        }
    EXPECT_GT(inked, 0);
    EXPECT_GT(highlighted, 0);
    EXPECT_EQ(view.text(), QStringLiteral("a\x0C"
                                          "b\x1B"
                                          "c  \x00"
                                          "d"));
}

// A right-to-left run is shown in visual order, as the page prints it: the caret before each of
// its letters stands at the right edge of the letter's cell, a click in a cell's half puts it
// there, a selection inside the run covers its letters' cells; the text and its offsets stay.
TEST(EditBoxCells, RightToLeftRunsShowInVisualOrder) {
    EditBox box;
    box.setFont(QFont(QStringLiteral("IPAGothic"), 12));
    const QString line = QStringLiteral("ab \u05E2\u05D1\u05E8\u05D9\u05EA cd");
    box.setText(line);
    box.resize(600, 200);
    box.show();
    box.viewport()->repaint();
    const qreal column = box.columnWidth();
    const int left = box.cursorRect(0).left();
    auto columnOf = [&](qsizetype at) {
        return std::lround((box.cursorRect(at).left() - left) / column);
    };
    // Columns of the caret at every offset: the Hebrew letters (offsets 3-7, each w columns
    // wide) from the run's right end to its left, the text after the run after it.
    const int w = cp932::columnsOf(U'\u05E2');
    const int end = 3 + 5 * w;
    const int expected[] = {0, 1, 2, end, end - w, end - 2 * w, end - 3 * w, end - 4 * w,
                            end, end + 1, end + 2, end + 3};
    for (qsizetype at = 0; at <= line.size(); ++at)
        EXPECT_EQ(columnOf(at), expected[at]) << "offset " << at;
    // A click in the left half of the first letter's cell puts the caret after it, in the
    // right half before it.
    const int y = box.cursorRect(0).center().y();
    const qreal first = end - w;
    EXPECT_EQ(box.offsetAt(QPoint(left + static_cast<int>((first + 0.2 * w) * column), y)), 4);
    EXPECT_EQ(box.offsetAt(QPoint(left + static_cast<int>((first + 0.8 * w) * column), y)), 3);
    // The second and third letters selected: their cells, and no other.
    box.select(4, 6);
    box.viewport()->repaint();
    const QImage image = box.viewport()->grab().toImage();
    const QColor highlight = box.palette().color(QPalette::Highlight);
    for (int c = 0; c < end + 3; ++c) {
        const int x = left + static_cast<int>((c + 0.5) * column);
        EXPECT_EQ(image.pixelColor(x, box.cursorRect(0).top() + 1) == highlight,
                  c >= end - 3 * w && c < end - w)
            << "column " << c;
    }
    EXPECT_EQ(box.text(), line);
    EXPECT_EQ(box.selectedText(), line.mid(4, 2));
}

// Every letter of a right-to-left run is drawn in its own cell: a Hebrew letter as it is drawn
// alone there, an Arabic letter that joins its neighbour in its joining form, not the one it
// takes alone.
TEST(EditBoxCells, RightToLeftLettersAreDrawnInTheirCells) {
    // The two columns from `cell` on, where a letter of these scripts stands.
    auto cellImage = [](const QString& text, int cell) {
        EditBox box;
        box.setFont(QFont(QStringLiteral("IPAGothic"), 16));
        box.resize(300, 100);
        box.show();
        // The text's left edge, where the caret stands before a left-to-right letter.
        box.setText(QStringLiteral("x"));
        const int left = box.cursorRect(0).left();
        const int top = box.cursorRect(0).top();
        box.setText(text);
        box.clearFocus();
        box.viewport()->repaint();
        const QImage image = box.viewport()->grab().toImage();
        const int x = left + static_cast<int>(std::lround(cell * box.columnWidth()));
        return image.copy(x, top, static_cast<int>(2 * box.columnWidth()), box.rowHeight());
    };
    const QString alef = QStringLiteral("\u05D0"), bet = QStringLiteral("\u05D1");
    const QString two = QStringLiteral("xx");
    // Alef then bet: bet on the left (columns 0 and 1), alef on the right (2 and 3).
    EXPECT_EQ(cellImage(alef + bet, 0), cellImage(bet, 0));
    EXPECT_EQ(cellImage(alef + bet, 2), cellImage(two + alef, 2));
    EXPECT_NE(cellImage(alef + bet, 0), cellImage(alef, 0));
    // Two behs join: neither is drawn as a beh alone.
    const QString beh = QStringLiteral("\u0628");
    EXPECT_NE(cellImage(beh + beh, 0), cellImage(beh, 0));
    EXPECT_NE(cellImage(beh + beh, 2), cellImage(two + beh, 2));
}

// A cluster whose base no installed font has (Devanagari here) is drawn as the page draws it:
// one box in the cluster's cells, as a box typed there is drawn, however many code points it
// holds. The text keeps the cluster.
TEST(EditBoxCells, AClusterNoFontHasShowsOneBoxInItsCells) {
    const QString word = QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940");
    ASSERT_EQ(QFontDatabase::families(QFontDatabase::Devanagari).size(), 0)
        << "a font for Devanagari is installed: the case needs a script none has";
    // The boxes in the same cells: a box takes two columns, as the cluster's base does.
    QString boxes;
    for (const RowCell& c : cellsOf(word)) {
        ASSERT_EQ(c.columns, 2);
        boxes += QChar(0x25A1);
    }
    auto rowImage = [](const QString& text) {
        EditBox box;
        box.setFont(QFont(QStringLiteral("IPAGothic"), 14));
        box.resize(300, 100);
        box.show();
        box.setText(QStringLiteral("ab ") + text + QStringLiteral(" cd"));
        box.clearFocus();
        box.viewport()->repaint();
        EXPECT_TRUE(box.text().contains(text));
        const QRect caret = box.cursorRect(0);
        return box.viewport()->grab().toImage().copy(0, caret.top(), 300, caret.height());
    };
    const QImage shown = rowImage(word), expected = rowImage(boxes);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown, expected);
}

// The scroll bar counts rows: a long line takes its rows from the start, lone CRs and CR LF both
// end lines.
TEST(EditBox, TheScrollBarCountsTheRowsOfEveryLine) {
    EditBox box;
    box.resize(500, 200);
    box.show();
    const int columns = box.wrapColumns();
    ASSERT_GT(columns, 10);
    const struct {
        const char* name;
        QString text;
        std::int64_t rows;
    } cases[] = {
        {"a short text", QStringLiteral("abc\r\ndef"), 2},
        {"one long line", QString(70000, QLatin1Char('x')), (70000 + columns - 1) / columns},
        {"a long line between lone CRs",
         QStringLiteral("a\r") + QString(70000, QLatin1Char('x')) + QStringLiteral("\rb"),
         2 + (70000 + columns - 1) / columns},
        {"many short lines ended by lone CRs", QStringLiteral("abcd\r").repeated(30000), 30001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.setText(c.text);
        EXPECT_EQ(box.rowCount(), c.rows);
        EXPECT_EQ(box.verticalScrollBar()->maximum(),
                  std::max<std::int64_t>(0, c.rows - box.verticalScrollBar()->pageStep()));
    }
}

// A line of many rows, put in before the box is shown, is laid out whole once it is: scrolled to
// its middle and to its end, the pictures of the rows shown are drawn in their columns, and the
// blanks before each stay blank.
TEST(EditBoxCells, PicturesShowOnTheShownRowsOfALongLine) {
    EditBox box;
    box.setFont(QFont(QStringLiteral("IPAGothic"), 10));
    TextView view(&box);
    const QString piece = QStringLiteral("abcdefg  \x1B");
    const int pieces = 3000;
    view.setText(piece.repeated(pieces));
    box.resize(500, 200);
    box.show();
    const QColor background = box.palette().color(QPalette::Base);
    const int columns = box.wrapColumns();
    EXPECT_EQ(box.rowCount(), (pieces * piece.size() + columns - 1) / columns);
    for (int at : {int(piece.size()) * pieces / 2 - 1, int(piece.size()) * pieces - 1}) {
        SCOPED_TRACE(at);
        box.verticalScrollBar()->setValue(at / columns - 2);
        box.viewport()->repaint();
        const QRect r = box.cursorRect(at);
        ASSERT_TRUE(box.viewport()->rect().contains(r.center()));
        const QImage image = box.viewport()->grab().toImage();
        EXPECT_TRUE(cellHasInk(image, QRectF(r.left(), r.top(), box.columnWidth(), r.height()),
                               background));
        EXPECT_FALSE(cellHasInk(
            image, QRectF(r.left() - 2 * box.columnWidth(), r.top(), box.columnWidth(), r.height()),
            background));
    }
}

// Rows break where the page's cutter cuts the line at the columns the wrap width holds, and
// every character stands at its column in its piece: a full-width character that would pass the
// edge goes whole to the next row, a tab counts from the start of its piece.
TEST(EditBoxCells, LinesWrapWhereThePageCutsThem) {
    const QString dense = QStringLiteral(
                              "あいうabc\x1Bえ\x0C"
                              "おかきくけ12345日本語ｱｲｳ¥\uFFFD−  　x\tx\t\tyz    ")
                              .repeated(12);
    QString sparse = QStringLiteral("あいうえお日本語abc ").repeated(200);
    sparse.insert(700, QStringLiteral("\uFFFD−"));
    sparse.insert(1400, QStringLiteral("\x1B¥"));
    for (const QString& line : {dense, sparse})
        for (int wrapPx : {300, 407, 566}) {
            SCOPED_TRACE(wrapPx);
            const QByteArray bytes = line.toUtf8();
            EditBox box;
            TextView view(&box);
            view.setText(line);
            box.setWrapWidth(wrapPx);
            box.resize(700, 400);
            box.show();
            const qreal column = box.columnWidth();
            const int width = box.wrapColumns();
            EXPECT_EQ(width, static_cast<int>((wrapPx - 8) / column));
            // The cutter's pieces, in UTF-16 offsets.
            std::vector<int> cuts;
            for (std::size_t at = 0; at < static_cast<std::size_t>(bytes.size());) {
                cuts.push_back(static_cast<int>(QString::fromUtf8(bytes.left(at)).size()));
                at += encoding::utf8CutLength(
                    std::string_view(bytes.constData() + at, bytes.size() - at), width);
            }
            ASSERT_GT(cuts.size(), 4u);
            EXPECT_EQ(box.rowStartsOfLine(0), cuts);
            cuts.push_back(static_cast<int>(line.size()));
            const int left = box.cursorRect(0).left();
            std::size_t piece = 0;
            int used = 0;
            for (const TextCluster& c : clustersOf(line)) {
                if (c.from >= cuts[piece + 1]) ++piece, used = 0;
                const int w = c.base == U'\t' ? 8 - used % 8 : cp932::columnsOf(c.base);
                const QRect r = box.cursorRect(c.from);
                ASSERT_EQ(r.top(), box.cursorRect(cuts[piece]).top()) << "offset " << c.from;
                EXPECT_NEAR(r.left() - left, used * column, 1.0) << "offset " << c.from;
                used += w;
            }
        }
}

}  // namespace

namespace {

// Keys as a plain text editor on Linux takes them: the text after each, and the caret or
// selection it leaves ([anchor, caret]); clusters stay whole, CR LF is one step.
TEST(EditBoxKeys, KeysEditAndMoveAsATextEditorDoes) {
    struct Key {
        int key;
        Qt::KeyboardModifiers mods;
        const char* typed;
    };
    const Key home{Qt::Key_Home, Qt::ControlModifier, ""};
    const struct {
        const char* name;
        std::vector<Key> keys;
        const char* after;
        qsizetype anchor, caret;
    } cases[] = {
        {"typing",
         {home, {Qt::Key_X, {}, "x"}, {Qt::Key_Y, {}, "y"}},
         "xyab\r\ncde\u0301 日本\r\n",
         2,
         2},
        {"Enter and Shift+Enter each a CR LF",
         {home, {Qt::Key_Return, {}, ""}, {Qt::Key_Return, Qt::ShiftModifier, ""}},
         "\r\n\r\nab\r\ncde\u0301 日本\r\n",
         4,
         4},
        {"Backspace over a line end takes CR LF",
         {{Qt::Key_Down, {}, ""}, {Qt::Key_Home, {}, ""}, {Qt::Key_Backspace, {}, ""}},
         "abcde\u0301 日本\r\n",
         2,
         2},
        {"Backspace takes a whole cluster",
         {{Qt::Key_Down, {}, ""},
          {Qt::Key_Home, {}, ""},
          {Qt::Key_Right, {}, ""},
          {Qt::Key_Right, {}, ""},
          {Qt::Key_Right, {}, ""},
          {Qt::Key_Backspace, {}, ""}},
         "ab\r\ncd 日本\r\n",
         6,
         6},
        {"Delete at a line's end joins the lines",
         {home, {Qt::Key_End, {}, ""}, {Qt::Key_Delete, {}, ""}},
         "abcde\u0301 日本\r\n",
         2,
         2},
        {"Shift+arrows select",
         {home, {Qt::Key_Right, Qt::ShiftModifier, ""}, {Qt::Key_Down, Qt::ShiftModifier, ""}},
         "ab\r\ncde\u0301 日本\r\n",
         0,
         5},
        {"Tab types a tab", {home, {Qt::Key_Tab, {}, ""}}, "\tab\r\ncde\u0301 日本\r\n", 1, 1},
        {"typing replaces the selection",
         {home, {Qt::Key_End, Qt::ShiftModifier, ""}, {Qt::Key_Z, {}, "z"}},
         "z\r\ncde\u0301 日本\r\n",
         1,
         1},
        {"Ctrl+Right by words",
         {home, {Qt::Key_Down, {}, ""}, {Qt::Key_Right, Qt::ControlModifier, ""}},
         "ab\r\ncde\u0301 日本\r\n",
         9,
         9},
        {"Ctrl+End, Ctrl+Shift+Home",
         {{Qt::Key_End, Qt::ControlModifier, ""},
          {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, ""}},
         "ab\r\ncde\u0301 日本\r\n",
         13,
         0},
        {"Ctrl+A", {{Qt::Key_A, Qt::ControlModifier, ""}}, "ab\r\ncde\u0301 日本\r\n", 0, 13},
        {"Ctrl+Z undoes a run of typing at once, Ctrl+Y and Ctrl+Shift+Z redo it",
         {home,
          {Qt::Key_X, {}, "x"},
          {Qt::Key_Y, {}, "y"},
          {Qt::Key_Z, Qt::ControlModifier, ""},
          {Qt::Key_Y, Qt::ControlModifier, ""},
          {Qt::Key_Z, Qt::ControlModifier, ""},
          {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ""}},
         "xyab\r\ncde\u0301 日本\r\n",
         2,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox box;
        box.resize(400, 200);
        box.setText(QStringLiteral("ab\r\ncde\u0301 日本\r\n"));
        for (const Key& k : c.keys) QTest::keyClick(&box, static_cast<Qt::Key>(k.key), k.mods);
        EXPECT_EQ(box.text(), QString::fromUtf8(c.after));
        EXPECT_EQ(box.anchor(), c.anchor);
        EXPECT_EQ(box.caret(), c.caret);
    }
}

// Copy, cut and paste go through the program's clipboard, in CR LF; a lone LF pasted becomes
// a line end of the box, and Ctrl+Z takes the paste back whole.
TEST(EditBoxKeys, TheClipboardCarriesCrLf) {
    FakeClipboard clipboard;
    EditBox box;
    box.setClipboard(&clipboard);
    box.setText(QStringLiteral("one\r\ntwo\r\nthree"));
    box.select(2, 7);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), QStringLiteral("e\r\ntw"));
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("ono\r\nthree"));
    EXPECT_TRUE(box.isModified());
    clipboard.setText(QStringLiteral("A\nB"));
    box.setCaret(box.store().size());
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("ono\r\nthreeA\r\nB"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("ono\r\nthree"));
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_FALSE(box.isModified());
    // Read-only, the box copies but changes nothing.
    box.setReadOnly(true);
    box.select(0, 3);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&box, QStringLiteral("zz"));
    EXPECT_EQ(box.text(), QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(clipboard.text(), QStringLiteral("one"));
}

// What an input method composes shows at the caret without going into the text; what it
// commits goes in as typing. The method reads the caret's line around it.
TEST(EditBoxKeys, TheInputMethodComposesAtTheCaretAndCommitsAsTyping) {
    EditBox box;
    box.resize(400, 200);
    box.setText(QStringLiteral("前\r\n後ろ"));
    box.setCaret(4);
    QInputMethodEvent compose(QStringLiteral("にほん"), {});
    QApplication::sendEvent(&box, &compose);
    EXPECT_EQ(box.text(), QStringLiteral("前\r\n後ろ"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&box, &commit);
    EXPECT_EQ(box.text(), QStringLiteral("前\r\n後日本ろ"));
    EXPECT_EQ(box.caret(), 6);
    EXPECT_EQ(box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("後日本ろ"));
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(box.inputMethodQuery(Qt::ImCursorRectangle).toRect().height(), box.rowHeight());
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("前\r\n後ろ"));
}

// Text being composed flows into the line at the caret: what follows the caret moves on by its
// columns and wraps as the line would with it, the lines below move down by the row it gains,
// the input method's cursor stands in it; the text is unchanged. Drawn, the rows are those of
// the line with the text put in (the composed cells aside, which are underlined).
TEST(EditBoxKeys, ComposedTextFlowsIntoTheLineAtTheCaret) {
    const QString line = QStringLiteral("A CDEFGHIJ"), next = QStringLiteral("XYZ");
    const QString composing = QStringLiteral("にほん");
    struct Shown {
        QImage image;
        int left, top, height;
        qreal column;
    };
    auto show = [&](const QString& text, bool compose) {
        EditBox box;
        box.setFont(QFont(QStringLiteral("IPAGothic"), 14));
        box.resize(400, 200);
        box.show();
        box.setText(text);
        box.setWrapWidth(8 + static_cast<int>(std::ceil(10.5 * box.columnWidth())));
        EXPECT_EQ(box.wrapColumns(), 10);
        box.setCaret(2);
        box.clearFocus();
        if (compose) {
            const QList<QInputMethodEvent::Attribute> cursorAtStart = {
                {QInputMethodEvent::Cursor, 0, 1, {}}};
            QInputMethodEvent event(composing, cursorAtStart);
            QApplication::sendEvent(&box, &event);
            EXPECT_EQ(box.text(), text);
        }
        box.viewport()->repaint();
        return Shown{box.viewport()->grab().toImage(), box.cursorRect(0).left(),
                     box.cursorRect(0).top(), box.rowHeight(), box.columnWidth()};
    };
    const Shown composed = show(line + QStringLiteral("\r\n") + next, true);
    const Shown typed = show(QStringLiteral("A ") + composing + QStringLiteral("CDEFGHIJ\r\n") + next,
                             false);
    auto region = [](const Shown& s, int row, qreal fromColumn, qreal toColumn) {
        const int x = s.left + static_cast<int>(std::ceil(fromColumn * s.column));
        const int to = s.left + static_cast<int>(std::floor(toColumn * s.column));
        return s.image.copy(x, s.top + row * s.height, to - x, s.height);
    };
    // The first row: "A " then the composed text, then "CD"; the rest of the line on the next
    // row, the next line on the third.
    EXPECT_EQ(region(composed, 0, 0, 1), region(typed, 0, 0, 1));
    EXPECT_EQ(region(composed, 0, 8, 10), region(typed, 0, 8, 10));
    EXPECT_EQ(region(composed, 1, 0, 10), region(typed, 1, 0, 10));
    EXPECT_EQ(region(composed, 2, 0, 10), region(typed, 2, 0, 10));
    // The input method's cursor, before the composed text: a bar the row's height.
    const int barX = composed.left + static_cast<int>(std::floor(2 * composed.column));
    const QColor ink = QApplication::palette().color(QPalette::Text);
    int bar = 0;
    for (int x = barX - 1; x <= barX + 1; ++x) {
        int inked = 0;
        for (int y = composed.top; y < composed.top + composed.height; ++y)
            inked += composed.image.pixelColor(x, y) == ink;
        bar = std::max(bar, inked);
    }
    EXPECT_GE(bar, composed.height - 1);
}

// A click puts the caret at the nearest cell boundary, Shift+click and a drag select, a double
// click selects a word.
TEST(EditBoxKeys, TheMouseSetsTheCaretAndSelects) {
    EditBox box;
    box.resize(400, 200);
    box.show();
    box.setText(QStringLiteral("hello world\r\n日本語テキスト"));
    auto at = [&](qsizetype offset) { return box.cursorRect(offset).center() + QPoint(1, 0); };
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at(3));
    EXPECT_EQ(box.caret(), 3);
    EXPECT_FALSE(box.hasSelection());
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(16));
    EXPECT_EQ(box.anchor(), 3);
    EXPECT_EQ(box.caret(), 16);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at(7));
    EXPECT_EQ(box.selectedText(), QStringLiteral("world"));
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at(19));
    EXPECT_EQ(box.selectedText(), QStringLiteral("テキスト"));
    // A drag from "llo" down into the second line selects across the line end.
    QTest::mousePress(box.viewport(), Qt::LeftButton, {}, at(2));
    QTest::mouseMove(box.viewport(), at(15));
    QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, at(15));
    EXPECT_EQ(box.anchor(), 2);
    EXPECT_EQ(box.selectedText(), QStringLiteral("llo world\r\n日本"));
}

}  // namespace

namespace {

// A large text goes in with turns of `between`, through the search of its lines and the
// layout of its rows alike; a stop at any turn leaves whole lines, all of them laid out.
TEST(EditBox, AFillStoppedAtAnyTurnKeepsWholeLaidOutLines) {
    const QString text = QStringLiteral("line\r\n").repeated(200000) + QStringLiteral("end");
    EditBox box;
    box.resize(300, 200);
    int turns = 0;
    ASSERT_TRUE(box.setText(text, [&] { return ++turns > 0; }));
    ASSERT_GT(turns, 4);
    const int all = turns;
    for (int stop : {1, all / 2, all}) {
        SCOPED_TRACE(stop);
        int turn = 0;
        EXPECT_FALSE(box.setText(text, [&] { return ++turn < stop; }));
        const QString kept = box.text();
        EXPECT_LT(kept.size(), text.size());
        EXPECT_TRUE(text.startsWith(kept + QStringLiteral("\r\n")));
        EXPECT_EQ(box.rowCount(), box.store().lineCount());
        EXPECT_FALSE(box.isModified());
    }
}

}  // namespace

namespace {

// A screen reader reads the box's text by offsets, lines and words, follows its caret, and
// edits through it as typing does.
TEST(EditBox, AScreenReaderReadsAndEditsTheText) {
    EditBox box;
    box.setAccessibleName(QStringLiteral("編集・部分印刷"));
    box.resize(400, 200);
    box.show();
    box.setText(QStringLiteral("first line\r\n二行目 word"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("編集・部分印刷"));
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 20);
    EXPECT_EQ(text->text(12, 15), QStringLiteral("二行目"));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("二行目 word"));
    EXPECT_EQ(start, 12);
    EXPECT_EQ(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("first"));
    EXPECT_EQ(text->textAfterOffset(2, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("二行目 word"));
    text->setCursorPosition(16);
    EXPECT_EQ(box.caret(), 16);
    EXPECT_EQ(text->offsetAtPoint(text->characterRect(13).center()), 13);
    a->editableTextInterface()->insertText(0, QStringLiteral("the "));
    EXPECT_EQ(box.text(), QStringLiteral("the first line\r\n二行目 word"));
    EXPECT_TRUE(box.isModified());
}

}  // namespace

namespace {

// The context menu holds the usual edit commands in the toolkit's Japanese, each enabled only
// where it can act, and each acts on the box.
TEST(EditBoxKeys, TheContextMenuOffersTheEditCommandsInJapanese) {
    QTranslator japanese;
    ASSERT_TRUE(japanese.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                              QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&japanese);
    FakeClipboard clipboard;
    clipboard.setText(QStringLiteral("貼"));
    EditBox box;
    box.setClipboard(&clipboard);
    box.resize(300, 200);
    box.show();
    box.setText(QStringLiteral("abc"));
    box.select(0, 1);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10),
                            box.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(box.viewport(), &click);
    QMenu* menu = box.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList enabled, disabled;
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        (a->isEnabled() ? enabled : disabled).append(a->text());
        if (a->text().startsWith(QStringLiteral("貼り付け"))) paste = a;
    }
    EXPECT_EQ(disabled,
              (QStringList{QStringLiteral("元に戻す(&U)"), QStringLiteral("やり直す(&R)")}));
    EXPECT_EQ(enabled.size(), 5) << enabled.join(QLatin1Char(' ')).toStdString();
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(box.text(), QStringLiteral("貼bc"));
    menu->close();
    QCoreApplication::removeTranslator(&japanese);
}

}  // namespace
