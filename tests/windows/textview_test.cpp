#include "windows/textview.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "testapp.h"
#include "windows/editor/editbox.h"
#include "windows/editor/frmedit.h"

namespace {

class TextViewTest : public ::testing::Test {
protected:
    QTextEdit edit;
    TextView view{&edit};
};

// A text with an empty line, full-width characters and a trailing line end: every kind of
// position a caret can take.
const QString kSample = QStringLiteral("ab\r\nあい\r\n\r\nz\r\n");

bool isBetweenCrAndLf(const QString& text, int offset) {
    return offset > 0 && offset < text.size() && text[offset - 1] == QLatin1Char('\r') &&
           text[offset] == QLatin1Char('\n');
}

TEST_F(TextViewTest, TextRoundTripsWithCrLf) {
    const QString cases[] = {
        QString(),
        QStringLiteral("a"),
        QStringLiteral("ab\r\ncd\r\n"),
        QStringLiteral("\r\n\r\n"),
        QStringLiteral("  日本語の行\r\n\tタブ\r\n"),
        QStringLiteral("no\u00A0break\r\n"),   // a no-break space stays what it is
        QStringLiteral("one\u2028block\r\n"),  // so does a line separator inside a line
        kSample,
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        view.setText(text);
        EXPECT_EQ(view.text(), text);
    }
}

// The conversions between CR LF and the document's breaks touch nothing but the breaks, at the
// ends of the text and in a long text of short lines alike.
TEST(LineEndConversions, ChangeOnlyTheBreaks) {
    const struct {
        QString view, document;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("\r\n"), QStringLiteral("\n")},
        {QStringLiteral("\r\nあ\r\n\r\nい\r\n"), QStringLiteral("\nあ\n\nい\n")},
        {QStringLiteral("行1\r\n行2"), QStringLiteral("行1\n行2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.toStdString());
        EXPECT_EQ(fromCrLf(c.view), c.document);
        EXPECT_EQ(toCrLf(c.document), c.view);
    }
    // A lone CR stays one character on the way in; a paragraph separator becomes a line end on
    // the way out.
    EXPECT_EQ(fromCrLf(QStringLiteral("a\rb\r\r\nc\r")), QStringLiteral("a\rb\r\nc\r"));
    EXPECT_EQ(toCrLf(QStringLiteral("a\u2029b\n")), QStringLiteral("a\r\nb\r\n"));
    QString lines;
    for (int i = 0; i < 100000; ++i) lines += QStringLiteral("行 %1\r\n").arg(i);
    const QString document = fromCrLf(lines);
    EXPECT_EQ(document.size(), lines.size() - 100000);
    EXPECT_EQ(document.count(QLatin1Char('\r')), 0);
    EXPECT_EQ(toCrLf(document), lines);
}

TEST_F(TextViewTest, LoneLineEndsReadBackAsCrLf) {
    view.setText(QStringLiteral("a\nb\rc"));
    EXPECT_EQ(view.text(), QStringLiteral("a\r\nb\r\nc"));
}

TEST_F(TextViewTest, SetTextPutsTheCaretAtZeroWithNothingSelected) {
    view.setText(kSample);
    view.setCaret(5);
    view.setSelectionLength(3);
    ASSERT_FALSE(view.selectedText().isEmpty());
    view.setText(QStringLiteral("new\r\ntext\r\n"));
    EXPECT_EQ(view.caret(), 0);
    EXPECT_EQ(view.selectedText(), QString());
    EXPECT_FALSE(edit.textCursor().hasSelection());
}

// A box without undo (the preview's) has its text replaced in place: each text in turn, after
// whichever text came before, reads back alone, with the caret and the scroll bars at the start
// and none of the old text's formats.
TEST(TextViewWithoutUndo, EachNewTextReplacesTheOldOneWhole) {
    QTextEdit edit;
    edit.setUndoRedoEnabled(false);
    edit.setLineWrapMode(QTextEdit::NoWrap);
    edit.resize(120, 80);
    edit.show();
    TextView view{&edit};
    const QString long_line = QString(200, QLatin1Char('x'));
    const QString texts[] = {
        kSample,
        QString(),
        QStringLiteral("a"),
        QStringLiteral("\r\n\r\n"),
        long_line + QStringLiteral("\r\n") + QStringLiteral("l\r\n").repeated(40),
        long_line + QStringLiteral("\r\n") + QStringLiteral("l\r\n").repeated(40),
        QStringLiteral("  日本語の行\r\n\tタブ\r\n"),
        kSample,
    };
    QString previous;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        // The user has selected, scrolled and the old text carries a character format.
        QTextCursor marked(edit.document());
        marked.select(QTextCursor::Document);
        QTextCharFormat spaced;
        spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        spaced.setFontLetterSpacing(3);
        marked.mergeCharFormat(spaced);
        edit.setTextCursor(marked);
        edit.horizontalScrollBar()->setValue(edit.horizontalScrollBar()->maximum());
        edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
        if (previous.size() > 100) {
            ASSERT_GT(edit.horizontalScrollBar()->value(), 0);
            ASSERT_GT(edit.verticalScrollBar()->value(), 0);
        }

        view.setText(text);
        EXPECT_EQ(view.text(), text);
        EXPECT_EQ(view.caret(), 0);
        EXPECT_FALSE(edit.textCursor().hasSelection());
        EXPECT_FALSE(edit.document()->isModified());
        EXPECT_EQ(edit.horizontalScrollBar()->value(), 0);
        EXPECT_EQ(edit.verticalScrollBar()->value(), 0);
        EXPECT_EQ(edit.document()->blockCount(), text.count(QStringLiteral("\r\n")) + 1);
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                EXPECT_EQ(it.fragment().charFormat().fontLetterSpacing(), 0);
        previous = text;
    }
}

TEST_F(TextViewTest, CaretRoundTripsAtEveryOffset) {
    view.setText(kSample);
    for (int offset = 0; offset <= kSample.size(); ++offset) {
        SCOPED_TRACE(offset);
        view.setCaret(offset);
        // Between CR and LF there is no place for a caret: it stands before the CR.
        const int expected = isBetweenCrAndLf(kSample, offset) ? offset - 1 : offset;
        EXPECT_EQ(view.caret(), expected);
        EXPECT_FALSE(edit.textCursor().hasSelection());
    }
    view.setCaret(kSample.size() + 10);
    EXPECT_EQ(view.caret(), kSample.size());
    view.setCaret(-3);
    EXPECT_EQ(view.caret(), 0);
}

TEST_F(TextViewTest, SelectionMatchesTheTextAtEveryStartAndLength) {
    view.setText(kSample);
    for (int start = 0; start <= kSample.size(); ++start) {
        if (isBetweenCrAndLf(kSample, start)) continue;
        for (int end = start; end <= kSample.size(); ++end) {
            if (isBetweenCrAndLf(kSample, end)) continue;
            SCOPED_TRACE(QStringLiteral("%1..%2").arg(start).arg(end).toStdString());
            view.setCaret(start);
            view.setSelectionLength(end - start);
            EXPECT_EQ(view.selectedText(), kSample.mid(start, end - start));
            // The caret reads the selection's start, so a search reads back where its match
            // begins.
            EXPECT_EQ(view.caret(), start);
        }
    }
}

TEST_F(TextViewTest, SelectedTextAcrossLineBreaks) {
    view.setText(QStringLiteral("ab\r\ncd\r\n"));
    view.setCaret(4);  // the "c" after CR LF
    view.setSelectionLength(2);
    EXPECT_EQ(view.selectedText(), QStringLiteral("cd"));
    view.setCaret(1);
    view.setSelectionLength(4);  // "b", CR LF, "c"
    EXPECT_EQ(view.selectedText(), QStringLiteral("b\r\nc"));
    view.setCaret(0);
    view.setSelectionLength(100);  // past the end: up to the end
    EXPECT_EQ(view.selectedText(), QStringLiteral("ab\r\ncd\r\n"));
}

TEST_F(TextViewTest, SelectionDraggedBackwardsReadsFromItsStart) {
    view.setText(kSample);
    QTextCursor c = edit.textCursor();
    c.setPosition(5);  // the document position after "い", view offset 6
    c.setPosition(1, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    EXPECT_EQ(view.caret(), 1);
    EXPECT_EQ(view.selectedText(), QStringLiteral("b\r\nあい"));
    view.setSelectionLength(1);
    EXPECT_EQ(view.selectedText(), QStringLiteral("b"));
}

TEST_F(TextViewTest, OffsetConversionsAreInverse) {
    view.setText(kSample);
    for (int pos = 0; pos < edit.document()->characterCount(); ++pos) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(view.toDocPosition(view.toViewOffset(pos)), pos);
    }
}

TEST_F(TextViewTest, FractionalFontSizeSticks) {
    const double sizes[] = {3.75, 4.75, 29.75, 30.75, 1.75, 12};
    for (double size : sizes) {
        SCOPED_TRACE(size);
        view.setFontSize(size);
        EXPECT_DOUBLE_EQ(view.fontSize(), size);
        EXPECT_DOUBLE_EQ(edit.document()->defaultFont().pointSizeF(), size);
        view.setText(QStringLiteral("page\r\n"));  // a new page keeps the size
        EXPECT_DOUBLE_EQ(view.fontSize(), size);
    }
}

TEST_F(TextViewTest, BackgroundColour) {
    view.setBackground(QColor(0xC0, 0xFF, 0xC0));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
}

}  // namespace

namespace {

// Tabs show as they print: a stop every 8 half-width columns of the view's font.
TEST(TextViewTabs, StopEveryEightHalfWidthColumns) {
    TestApp t;
    TextView& v = t.app->windows.edit().view();
    EditBox& box = *t.app->windows.edit().rchtext;
    // Room for the line whatever the size of the window not yet shown.
    box.setWrapWidth(2000);
    for (double size : {9.0, 3.75, 20.0}) {
        SCOPED_TRACE(size);
        v.setFontSize(size);
        v.setText(QStringLiteral("a\tb"));
        const QFontMetricsF m(box.font());
        const qreal column = m.horizontalAdvance(QLatin1Char(' '));
        EXPECT_NEAR(v.tabStopDistance(), 8 * column, 0.01);
        // The character after the tab stands at the stop.
        EXPECT_NEAR(box.cursorRect(2).left() - box.cursorRect(0).left(), 8 * column, 1.0);
    }
}

}  // namespace
