// A file dropped on the editor is opened as "編集" opens it, after the question about typed
// text; nothing dropped ever becomes a file:// address in the text.

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "editorfixture.h"

namespace {

// Fixture that fakes a drag and drop with synthetic events, so no window system takes part. The
// helpers build the dropped data and put the editor into the state with unsaved text that makes an
// opening ask first.
class EditorDrop : public EditorFixture {
public:
    // Drags the data over the editor's box and drops it there; whether the drop was taken.
    bool dropOnBox(const QMimeData& data) {
        // The events go to the viewport because Qt's scroll-area widgets receive drags and drops
        // there, not on the outer widget.
        QWidget* target = editor().rchtext->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event's outcome is not looked at: the drop is sent either way, so the result
        // tells only whether the drop itself was accepted.
        QCoreApplication::sendEvent(target, &drop);
        flushDeletes();
        return drop.isAccepted();
    }
    static std::unique_ptr<QMimeData> urlsOf(const QList<QUrl>& urls) {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        // The data also carries the first address as plain text. A box that fell back to inserting
        // text would therefore show it, which is what the refusal test looks for.
        data->setText(urls.isEmpty() ? QString() : urls.first().toString());
        return data;
    }
    void showWithTypedText(const QString& typed) {
        editor().show();
        typeText(editor(), typed);
    }
};

TEST_F(EditorDrop, ATextFileDroppedOnTheBoxOpensAsEditOpensIt) {
    const QString file = t.writeFile(QStringLiteral("dropped.txt"),
                                     TestApp::sjis(QStringLiteral("落とした\r\nファイル\r\n")));
    editor().show();
    editor().view().setText(QStringLiteral("shown before"));
    ASSERT_TRUE(dropOnBox(*urlsOf({QUrl::fromLocalFile(file)})));
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_EQ(mainWindow().cmbrecentfiles->currentText(), file);
    EXPECT_EQ(text(), QStringLiteral("落とした\r\nファイル\r\n"));
    EXPECT_EQ(state().editBuffer, text());
    EXPECT_EQ(state().editor.mode, EditorMode::WholeFile);
    EXPECT_TRUE(editor().isVisible());
}

TEST_F(EditorDrop, TypedTextIsAskedAboutOnceBeforeAnythingChanges) {
    const QString file = t.writeFile(QStringLiteral("dropped.txt"), "new text");
    // Taken before the loop, so the Cancel case must stay first: once the No case has opened the
    // file, the box holds its path and no longer equals this value.
    const QString before = mainWindow().cmbrecentfiles->currentText();
    const struct {
        const char* name;
        MsgResult answer;
        bool opened;
    } cases[] = {
        {"キャンセル keeps the typed text", MsgResult::Cancel, false},
        {"いいえ drops it and opens the file", MsgResult::No, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showWithTypedText(QStringLiteral("typed"));
        t.dialogs.shown.clear();
        t.dialogs.answer(c.answer);
        dropOnBox(*urlsOf({QUrl::fromLocalFile(file)}));
        ASSERT_EQ(
            t.dialogs.texts(),
            std::vector<QString>{QStringLiteral("内容が変更になっています。保存しますか？？")});
        EXPECT_EQ(text(), c.opened ? QStringLiteral("new text") : QStringLiteral("typed"));
        EXPECT_EQ(mainWindow().cmbrecentfiles->currentText(), c.opened ? file : before);
    }
}

// Each case starts from typed text, so a refusal has to leave three things alone: no question
// appears, the text stays "kept", and it still counts as unsaved.
TEST_F(EditorDrop, AnythingElseCarryingFilesIsRefusedAndNeverInserted) {
    const QString a = t.writeFile(QStringLiteral("a.txt"), "a");
    const QString b = t.writeFile(QStringLiteral("b.txt"), "b");
    const QString png = t.writeFile(QStringLiteral("p.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const struct {
        const char* name;
        QList<QUrl> urls;
    } cases[] = {
        {"two files", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}},
        {"a picture", {QUrl::fromLocalFile(png)}},
        {"a folder", {QUrl::fromLocalFile(t.path(QString()))}},
        {"a web address", {QUrl(QStringLiteral("https://example.org/a.txt"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showWithTypedText(QStringLiteral("kept"));
        t.dialogs.shown.clear();
        EXPECT_FALSE(dropOnBox(*urlsOf(c.urls)));
        EXPECT_TRUE(t.dialogs.shown.empty());
        EXPECT_EQ(text(), QStringLiteral("kept"));
        EXPECT_TRUE(editor().hasUnsavedChanges());
    }
    // Bare text is still dropped into the box as text.
    showWithTypedText(QString());
    // No addresses this time, only text. The box was emptied first, so the result is exactly the
    // dropped word.
    QMimeData words;
    words.setText(QStringLiteral("words"));
    dropOnBox(words);
    EXPECT_EQ(text(), QStringLiteral("words"));
}

}  // namespace
