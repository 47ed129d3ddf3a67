#include "windows/editor/editbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "windows/textview.h"

namespace {

// The lines of the first block as the box lays them out to show them.
int linesOfFirstBlock(EditBox& box) {
    box.viewport()->repaint();
    QApplication::processEvents();
    return box.document()->firstBlock().layout()->lineCount();
}

// The widest line of the first block, in pixels.
qreal widestLine(EditBox& box) {
    QTextLayout* layout = box.document()->firstBlock().layout();
    qreal widest = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    return widest;
}

TEST(EditBox, AFixedWrapWidthHoldsWhateverTheBoxsWidth) {
    EditBox box;
    TextView view(&box);
    view.setText(QString(2000, QLatin1Char('a')) + QStringLiteral("\r\n") +
                 QStringLiteral("日本語").repeated(300));
    box.setWrapWidth(400);
    box.resize(900, 300);
    box.show();
    const int wide = linesOfFirstBlock(box);
    EXPECT_GT(wide, 1);
    EXPECT_LE(widestLine(box), 400);
    EXPECT_GT(widestLine(box), 350);
    EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);  // the text fits the box

    // Narrower than the wrap width: the same lines, reached by scrolling sideways.
    box.resize(250, 300);
    EXPECT_EQ(linesOfFirstBlock(box), wide);
    EXPECT_GT(box.horizontalScrollBar()->maximum(), 0);

    // Typed text is laid out at the same width.
    QTest::keyClicks(&box, QStringLiteral("bbbbbbbbbb"));
    EXPECT_LE(widestLine(box), 400);
    EXPECT_EQ(view.text().left(10), QStringLiteral("bbbbbbbbbb"));

    // Back to the box's width.
    box.setWrapWidth(0);
    box.resize(900, 300);
    EXPECT_LT(linesOfFirstBlock(box), wide);
    EXPECT_GT(widestLine(box), 600);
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
    // Texts that read back otherwise: lone line ends, a paragraph separator.
    for (const QString& odd : {QStringLiteral("a\nb"), QStringLiteral("a\rb"),
                               QStringLiteral("a\u2029b"), QStringLiteral("a\r")}) {
        view.setText(odd);
        EXPECT_EQ(view.text(), toCrLf(fromCrLf(odd).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
    }
}

}  // namespace
