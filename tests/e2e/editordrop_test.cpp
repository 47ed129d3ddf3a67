#include <QThread>

#include "e2efixture.h"

namespace {

// A real drag from another program (zelv_dragsource) onto the editor's text box, with text
// typed there: the question about it comes first, and いいえ opens the dropped file in its
// place. What is saved afterwards is the dropped file with what was typed into it: no
// file:// address anywhere.
TEST_F(E2ETest, AFileDroppedOnTheEditorOpensItAfterTheQuestion) {
    const QString first =
        writeFile(QStringLiteral("first.txt"), sjis(QStringLiteral("一つ目\r\n")));
    const QString dropped =
        writeFile(QStringLiteral("dropped.txt"), sjis(QStringLiteral("落とした\r\n")));
    startZelv();
    const std::string editor = openInEditor(first);
    clickControl(title::kEditor, Form::Editor, "rchtext");
    type(QStringLiteral("typed"));

    EXPECT_EQ(dragFile(dropped, clientGeometry(editor).topLeft() +
                                    controlRect(Form::Editor, "rchtext").center()),
              "accepted");

    answer(title::kChanged, "alt+n");  // いいえ
    ASSERT_TRUE(activate(title::kEditor).size());
    clickControl(title::kEditor, Form::Editor, "rchtext");
    key("ctrl+End");
    type(QStringLiteral("end"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "Return");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitWindowGone(title::kOverwrite));
    for (int i = 0; i < 50 && readFile(dropped) == sjis(QStringLiteral("落とした\r\n")); ++i)
        QThread::msleep(40);
    EXPECT_EQ(shown(readFile(dropped)), shown(sjis(QStringLiteral("落とした\r\nend"))));
    EXPECT_EQ(shown(readFile(first)), shown(sjis(QStringLiteral("一つ目\r\n"))));
}

}  // namespace
