#include <QDir>
#include <QFile>

#include "e2efixture.h"

namespace {

std::string at(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }
}  // namespace

// Started and ended again and again, the main window and the editor come back with their
// frames exactly where the user left them.
TEST_F(E2ETest, WindowsComeBackExactlyWhereTheyWereLeft) {
    const QString file = writeFile(QStringLiteral("text.txt"), sjis(QStringLiteral("一行目\r\n")));
    const QPoint mainPlace(200, 150);
    const QPoint editorPlace(420, 330);
    startZelv();
    moveFrame(activate(title::kMain), mainPlace);
    const std::string editor = openInEditor(file);
    moveFrame(editor, editorPlace);
    ASSERT_EQ(at(frameGeometry(editor).topLeft()), at(editorPlace));
    clickControl(title::kEditor, Form::Editor, "cmdclose");
    ASSERT_TRUE(waitWindowGone(title::kEditor));
    clickControl(title::kMain, Form::Main, "cmdend");
    ASSERT_TRUE(waitZelvExit());
    // Windows never shown keep no place (they would open in the screen's corner next time).
    const QByteArray store = readFile(userStoreFile());
    for (const char* key : {"verTop", "startTop", "stopTop", "findTop", "preTop"})
        EXPECT_FALSE(store.contains(key)) << key;
    EXPECT_TRUE(store.contains("editTop"));

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        startZelv();
        const std::string main = activate(title::kMain);
        EXPECT_EQ(at(frameGeometry(main).topLeft()), at(mainPlace));
        const std::string reopened = openInEditor(file);
        EXPECT_EQ(at(frameGeometry(reopened).topLeft()), at(editorPlace));
        clickControl(title::kEditor, Form::Editor, "cmdclose");
        ASSERT_TRUE(waitWindowGone(title::kEditor));
        clickControl(title::kMain, Form::Main, "cmdend");
        ASSERT_TRUE(waitZelvExit());
    }
}

// A stored place that would put the title bar above or beside the screen still brings the
// window onto the screen, its title bar in reach.
TEST_F(E2ETest, AStoredPlaceOffTheScreenComesOntoIt) {
    QDir().mkpath(home() + QStringLiteral("/.config/Zelv"));
    QFile store(userStoreFile());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    // -200 px above the screen, 2000 px to the right of its left edge (15 twips a pixel).
    store.write("[Recent%20Files]\nRecentFile1=/nothing.txt\nzelvTop=-3000\nzelvLeft=30000\n");
    store.close();
    startZelv();
    const QRect frame = frameGeometry(activate(title::kMain));
    EXPECT_GE(frame.top(), 0) << at(frame.topLeft());
    EXPECT_GE(frame.left(), 0) << at(frame.topLeft());
    EXPECT_LE(frame.right(), 1279) << at(frame.topLeft());
}

// Within a run, a window without a stored place that is closed and opened again comes back
// where the user left it (the window manager would place it anew), and that place is what
// 終了 stores.
TEST_F(E2ETest, AWindowReopenedInTheSameRunComesBackWhereItWasClosed) {
    QByteArray lines;
    for (int i = 0; i < 200; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
    const QString file = writeFile(QStringLiteral("text.txt"), lines);
    startZelv();
    const QPoint previewPlace(150, 100);
    const QPoint helpPlace(300, 200);

    typeIntoFileBox(file);
    clickControl(title::kMain, Form::Main, "cmdpreview");
    moveFrame(activate(title::kPreview), previewPlace);
    clickControl(title::kPreview, Form::Preview, "cmdclose");
    ASSERT_TRUE(waitWindowGone(title::kPreview));
    clickControl(title::kMain, Form::Main, "cmdpreview");
    answer(QStringLiteral("再読込確認"), "Return");  // the pages already read
    EXPECT_EQ(at(frameGeometry(activate(title::kPreview)).topLeft()), at(previewPlace));
    clickControl(title::kPreview, Form::Preview, "cmdclose");
    ASSERT_TRUE(waitWindowGone(title::kPreview));

    const QString help = QStringLiteral("ヘルプ");
    activate(title::kMain);
    key("F1");
    moveFrame(activate(help), helpPlace);
    key("Escape");
    ASSERT_TRUE(waitWindowGone(help));
    activate(title::kMain);
    key("F1");
    EXPECT_EQ(at(frameGeometry(activate(help)).topLeft()), at(helpPlace));
    key("Escape");
    ASSERT_TRUE(waitWindowGone(help));

    clickControl(title::kMain, Form::Main, "cmdend");
    ASSERT_TRUE(waitZelvExit());
    const QByteArray store = readFile(userStoreFile());
    EXPECT_TRUE(store.contains("preTop=1500")) << shown(store);
    EXPECT_TRUE(store.contains("preLeft=2250")) << shown(store);
}
