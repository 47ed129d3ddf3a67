#include "state/edittext.h"

#include <gtest/gtest.h>
#include <random>

#include <QStringList>

namespace {

// The lines as the store keeps them, against the text itself.
void expectLinesOf(const EditText& t, const QString& text) {
    ASSERT_EQ(t.text(), text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(t.lineCount(), lines.size());
    qsizetype start = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(t.lineStart(n), start);
        EXPECT_EQ(t.lineView(n).toString(), lines[n]);
        EXPECT_EQ(t.lineOf(start), n);
        EXPECT_EQ(t.lineOf(start + lines[n].size()), n);
        start += lines[n].size() + 2;
    }
}

TEST(EditText, LineEndsBecomeCrLfAndTheLinesAreFound) {
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\rc\r\n\r\rd", "a\r\nb\r\nc\r\n\r\n\r\nd"},
        {"\n", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EditText t;
        t.setText(QString::fromLatin1(c.in));
        expectLinesOf(t, QString::fromLatin1(c.stored));
        EXPECT_FALSE(t.isModified());
        EXPECT_FALSE(t.canUndo());
    }
}

// A text already in CR LF is held as it came: reading it back, and views of it, copy nothing
// until the first edit.
TEST(EditText, ATextPutInIsHeldWithoutACopyUntilItIsEdited) {
    const QString text = QStringLiteral("一行目\r\n二行目\r\n");
    EditText t;
    t.setText(text);
    EXPECT_EQ(t.text().constData(), text.constData());
    EXPECT_EQ(t.lineView(1).toString(), QStringLiteral("二行目"));
    EXPECT_EQ(t.text().constData(), text.constData());
    t.replace(0, 0, QStringLiteral("x"));
    EXPECT_EQ(text, QStringLiteral("一行目\r\n二行目\r\n"));
    EXPECT_EQ(t.text(), QStringLiteral("x一行目\r\n二行目\r\n"));
}

// Random edits anywhere in thousands of lines, checked against the same edits on a plain string,
// with undo back to the start and redo to the end.
TEST(EditText, EditsKeepTheTextAndItsLinesAsAPlainStringWould) {
    std::mt19937 random(31);
    const QString pieces[] = {QString(),
                              QStringLiteral("a"),
                              QStringLiteral("\r\n"),
                              QStringLiteral("漢字\r\nかな\r\n"),
                              QStringLiteral("\n"),
                              QString(70000, QLatin1Char('z'))};
    // Mostly short edits: the long piece only now and then.
    const std::size_t kinds[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5};
    EditText t;
    // Lines enough for the store to keep them in several blocks.
    QString reference =
        QStringLiteral("first\r\nsecond\r\nthird") + QStringLiteral("\r\nline").repeated(2500);
    t.setText(reference);
    std::vector<QString> states{reference};
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        qsizetype from = t.valid(static_cast<qsizetype>(random() % (reference.size() + 1)));
        qsizetype to = t.valid(from + static_cast<qsizetype>(random() % 12));
        const QString& piece = pieces[kinds[random() % std::size(kinds)]];
        t.replace(from, to, piece);
        reference.replace(from, to - from, withCrLfBreaks(piece));
        if (states.back() != reference) states.push_back(reference);
        if (step % 25 == 0) expectLinesOf(t, reference);
        // Views anywhere, across the gap.
        const qsizetype at = static_cast<qsizetype>(random() % (reference.size() + 1));
        const qsizetype length = std::min<qsizetype>(30, reference.size() - at);
        ASSERT_EQ(t.view(at, length).toString(), reference.mid(at, length));
    }
    expectLinesOf(t, reference);
    for (std::size_t k = states.size() - 1; k > 0; --k) {
        t.undo();
        ASSERT_EQ(t.text(), states[k - 1]);
    }
    expectLinesOf(t, states.front());
    EXPECT_FALSE(t.isModified());
    while (t.canRedo()) t.redo();
    expectLinesOf(t, reference);
}

TEST(EditText, AnOffsetBetweenCrAndLfMovesBeforeTheCr) {
    EditText t;
    t.setText(QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(t.valid(3), 2);
    EXPECT_EQ(t.valid(4), 4);
    EXPECT_EQ(t.valid(99), 6);
    EXPECT_EQ(t.valid(-1), 0);
    // A deletion that would split the break takes it whole or not at all.
    t.replace(3, 5, QString());
    EXPECT_EQ(t.text(), QStringLiteral("abd"));
}

// A run of typed keys is one step, as are a run of Backspaces or Deletes; a caret moved away,
// a line break, a paste or a cut each end the run.
TEST(EditText, TypingAndDeletingMergeIntoOneStepPerRun) {
    using K = EditText::Kind;
    EditText t;
    t.setText(QStringLiteral("xy"));
    qsizetype at = 1;
    for (const char* c : {"a", "b", "c"}) {
        t.replace(at, at, QString::fromLatin1(c), K::Typing);
        ++at;
    }
    EXPECT_EQ(t.text(), QStringLiteral("xabcy"));
    t.replace(4, 4, QStringLiteral("\r\n"), K::Typing);  // Enter
    t.replace(6, 6, QStringLiteral("d"), K::Typing);
    t.endTyping();
    t.replace(7, 7, QStringLiteral("e"), K::Typing);
    t.replace(8, 8, QStringLiteral("PASTE"), K::Step);
    EXPECT_EQ(t.text(), QStringLiteral("xabc\r\ndePASTEy"));
    // Backspace three times, then Delete twice elsewhere.
    t.replace(12, 13, QString(), K::Deleting);
    t.replace(11, 12, QString(), K::Deleting);
    t.replace(10, 11, QString(), K::Deleting);
    t.endTyping();
    t.replace(8, 9, QString(), K::Deleting);
    t.replace(8, 9, QString(), K::Deleting);
    EXPECT_EQ(t.text(), QStringLiteral("xabc\r\ndey"));
    const QString states[] = {
        QStringLiteral("xabc\r\ndePAy"),
        QStringLiteral("xabc\r\ndePASTEy"),
        QStringLiteral("xabc\r\ndey"),
        QStringLiteral("xabc\r\ndy"),
        QStringLiteral("xabc\r\ny"),
        QStringLiteral("xabcy"),
        QStringLiteral("xy"),
    };
    for (const QString& s : states) {
        const EditText::Undone u = t.undo();
        EXPECT_EQ(t.text(), s);
        EXPECT_LE(u.caret, t.size());
    }
    EXPECT_FALSE(t.canUndo());
    EXPECT_FALSE(t.isModified());
}

// The modified flag follows the history: undoing back to the text saved is unchanged again; a
// step undone past the save and replaced by another never is.
TEST(EditText, TheModifiedFlagFollowsTheHistory) {
    EditText t;
    t.setText(QStringLiteral("text"));
    t.replace(0, 0, QStringLiteral("a"));
    EXPECT_TRUE(t.isModified());
    t.setModified(false);
    t.replace(0, 0, QStringLiteral("b"), EditText::Kind::Typing);
    EXPECT_TRUE(t.isModified());
    t.undo();
    EXPECT_FALSE(t.isModified());
    t.undo();
    EXPECT_TRUE(t.isModified());
    t.replace(0, 0, QStringLiteral("c"));
    EXPECT_TRUE(t.isModified());
    t.undo();
    EXPECT_TRUE(t.isModified());
    t.setModified(true);
    t.setModified(false);
    EXPECT_FALSE(t.isModified());
}

// A fill stopped between pieces keeps the whole lines found so far.
TEST(EditText, AStoppedFillKeepsTheWholeLinesFoundSoFar) {
    const QString text = QStringLiteral("a line of the text\r\n").repeated(50000);
    EditText t;
    int turns = 0;
    EXPECT_FALSE(t.setText(text, [&] { return ++turns < 2; }));
    EXPECT_EQ(turns, 2);
    EXPECT_GT(t.lineCount(), 1);
    EXPECT_LT(t.size(), text.size());
    EXPECT_EQ(t.text(), text.left(t.size()));
    // Whole lines: the text ends where a line's break began.
    EXPECT_EQ((t.size() + 2) % 20, 0);
    EXPECT_EQ(t.lineCount(), (t.size() + 2) / 20);
    EXPECT_EQ(t.lineView(t.lineCount() - 1).toString(), QStringLiteral("a line of the text"));
    EXPECT_TRUE(t.setText(text, [] { return true; }));
    EXPECT_EQ(t.lineCount(), 50001);
}

}  // namespace
