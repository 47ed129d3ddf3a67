#include "windows/preview/pageedit.h"

#include "editorfixture.h"

namespace {

QString joinedLines(int from, int to) {
    QStringList lines;
    for (int i = from; i <= to; ++i) lines << QStringLiteral("line %1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

using PageeditTest = EditorFixture;

TEST_F(PageeditTest, PagesHandOverTheirLinesWithoutMarginOrTrailingBreak) {
    struct Case {
        int lines, perPage;
        const char* page;
        int first, last;
    };
    const Case cases[] = {
        {10, 66, " 1", 0, 9},       // a short document: all of it, no padding lines
        {132, 66, " 2", 66, 131},   // the last full page
        {140, 66, " 3", 132, 139},  // the last page holds only the lines that exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        TestApp run;
        SharedState& s = run.state();
        for (int i = 0; i < c.lines; ++i)
            s.document.store.append(QStringLiteral("line %1").arg(i).toStdString());
        s.document.totalLines = c.lines;
        s.linesPerPage = c.perPage;
        s.leftMarginChars = 3;
        s.marginPad = QStringLiteral("   ");
        Pageedit(*run.app, QString::fromLatin1(c.page));
        const QString expected = joinedLines(c.first, c.last);
        EXPECT_EQ(s.editBuffer, expected);
        EXPECT_EQ(run.app->windows.edit().view().text(), expected);
    }
}

TEST_F(PageeditTest, TheFirstLineIsAlwaysTaken) {
    // The empty document: page 1 gives one empty line, i.e. empty text.
    state().linesPerPage = 66;
    Pageedit(*t.app, QStringLiteral("1"));
    EXPECT_EQ(state().editBuffer, QString());
    // A page starting exactly at the end of the document still takes its (empty) first line.
    loadDocument(66, 66);
    Pageedit(*t.app, QStringLiteral("2"));
    EXPECT_EQ(state().editBuffer, QString());
}

TEST_F(PageeditTest, CurrentPageOpensOnWhiteWithItsCaptionAfterAClipboardEdit) {
    state().editor = {
        .mode = EditorMode::Clipboard, .working = WorkingWindow::Editor, .wrapped = true};
    editor().view().setBackground(QColor(0xE0, 0xE0, 0xE0));
    editor().setWindowTitle(QStringLiteral("クリップボード編集"));
    openPage(10);
    EXPECT_EQ(editor().windowTitle(), QStringLiteral("現ページ編集"));
    EXPECT_EQ(background(), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(text(), joinedLines(0, 9));
    EXPECT_TRUE(editor().isVisible());
}

}  // namespace
