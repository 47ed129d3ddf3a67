#include <gtest/gtest.h>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "findfixture.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/main/frmzelv.h"

namespace {

// A Japanese document loaded the way the user loads it, searched in the preview and then, after
// the whole file went into the editor, in the editor.
TEST(FindFlow, JapaneseDocumentInThePreviewAndThenInTheEditor) {
    TestApp t;
    QString text;
    for (int i = 1; i <= 300; ++i) {
        text += QStringLiteral("これは第%1行の文章です。").arg(i);
        if (i % 7 == 0) text += QStringLiteral("長い行は用紙の幅で折り返されます。").repeated(4);
        if (i == 250) text += QStringLiteral("ここに目的の語句があります。");
        text += QStringLiteral("\r\n");
    }
    const QString file = t.writeFile("doc.txt", TestApp::sjis(text));
    frmzelv& main = t.app->windows.zelv();
    main.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
    main.txtleftmage->setText(QStringLiteral("10"));
    main.cmbpage->setCurrentText(QStringLiteral("0"));
    main.cmbrecentfiles->setCurrentText(file);
    main.cmdpreview_Click();
    SharedState& s = t.state();
    frmpreview& preview = t.app->windows.preview();
    ASSERT_TRUE(preview.isVisible());
    ASSERT_EQ(s.page.number(), 1);

    std::int64_t hitLine = -1;
    for (std::int64_t i = 0; i < s.document.totalLines && hitLine < 0; ++i)
        if (s.document.line(i).contains(QStringLiteral("目的の語句"))) hitLine = i;
    ASSERT_GT(hitLine, s.linesPerPage);
    const std::int64_t page = hitLine / s.linesPerPage + 1;

    preview.cmdFind_Click();
    frmFind& find = t.app->windows.find();
    find.Text1->setText(QStringLiteral("目的の語句"));
    find.cmdFind_Click();
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(s.page.number(), page);
    EXPECT_EQ(preview.lblnowpage->text(), QLatin1Char(' ') + QString::number(page));
    EXPECT_EQ(preview.view().selectedText(), QStringLiteral("目的の語句"));
    EXPECT_FALSE(preview.view().text().startsWith(QLatin1Char(' ')));

    // The whole file into the editor hides the preview; the open dialog still points at it.
    preview.cmdeditall_Click();
    ASSERT_FALSE(preview.isVisible());
    find.cmdFind_Click();
    ASSERT_EQ(t.dialogs.texts().size(), 1u);
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("検索する画面が表示されていません。"));

    frmedit& edit = t.app->windows.edit();
    ASSERT_TRUE(edit.isVisible());
    edit.cmdFind_Click();
    frmFind& again = t.app->windows.find();
    EXPECT_EQ(again.Text1->text(), QStringLiteral("目的の語句"));
    again.cmdFind_Click();
    EXPECT_EQ(edit.view().selectedText(), QStringLiteral("目的の語句"));
    EXPECT_EQ(selStart(edit.view()), edit.view().text().indexOf(QStringLiteral("目的の語句")));
    again.cmdFind_Click();
    EXPECT_EQ(t.dialogs.last().text, QStringLiteral("文字列 \"目的の語句\" が見つかりません。"));
}

// A new search text on the shown page is searched from the page's top, with or without a left
// margin: a match above the previous text's match is found, and the preview stays on the page.
TEST(FindFlow, NewSearchTextStartsAtTheTopOfTheShownPage) {
    for (int margin : {0, 2}) {
        SCOPED_TRACE("margin " + std::to_string(margin));
        TestApp t;
        QStringList lines;
        for (int i = 1; i <= 132; ++i)
            lines << QStringLiteral("%1行目").arg(i, 3, 10, QLatin1Char('0')) +
                         (i == 10 ? QStringLiteral(" ABCdef") : QString());
        loadLines(t.state(), sjLines(lines), 66);
        showPage(t, 1, margin);
        frmpreview& preview = t.app->windows.preview();
        preview.cmdFind_Click();
        frmFind& find = t.app->windows.find();
        find.Text1->setText(QStringLiteral("ABCdef"));
        find.cmdFind_Click();
        ASSERT_EQ(preview.view().selectedText(), QStringLiteral("ABCdef"));
        find.Text1->setText(QStringLiteral("001行目"));
        find.cmdFind_Click();
        EXPECT_TRUE(t.dialogs.shown.empty()) << t.dialogs.texts().front().toStdString();
        EXPECT_EQ(preview.view().selectedText(), QStringLiteral("001行目"));
        EXPECT_EQ(t.state().page.number(), 1);
    }
}

}  // namespace
