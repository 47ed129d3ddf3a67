#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QThread>

#include "e2efixture.h"

namespace {
const QString kChooseTitle = QStringLiteral("テキストファイル選択");

QByteArray numberedLines(int count) {
    QByteArray text;
    for (int n = 1; n <= count; ++n)
        text +=
            E2ETest::sjis(QStringLiteral("%1行目 テキスト\r\n").arg(n, 3, 10, QLatin1Char('0')));
    return text;
}
}  // namespace

// A selection written to a file: the write dialog starts empty (not with the file chosen
// earlier with ﾃｷｽﾄ選択), it is a save dialog (its 保存(S) takes the typed name) and the new
// file holds the selected line; the source file keeps its bytes.
TEST_F(E2ETest, SelectionIsWrittenToANewFileThroughAnEmptySaveDialog) {
    const QByteArray source = numberedLines(30);
    const QString file = writeFile(QStringLiteral("source.txt"), source);
    const QString written = path(QStringLiteral("selection.txt"));
    startZelv();

    clickControl(title::kMain, Form::Main, "cmdfileselect");
    ASSERT_TRUE(activate(kChooseTitle).size());
    type(file);
    key("Return");
    ASSERT_TRUE(waitWindowGone(kChooseTitle));
    clickControl(title::kMain, Form::Main, "cmdpreview");
    ASSERT_TRUE(waitWindow(title::kPreview));
    clickControl(title::kPreview, Form::Preview, "cmdeditpart");
    ASSERT_TRUE(activate(title::kPageEditor).size());
    key("ctrl+Home");
    key("shift+End");
    clickControl(title::kPageEditor, Form::Editor, "cmdselectprint");
    ASSERT_TRUE(activate(QStringLiteral("選択範囲印刷")).size());
    key("Return");
    // With no printer the selection goes to a PDF file, and the program says where.
    ASSERT_TRUE(activate(QStringLiteral("zelv"), 20000).size());
    key("Return");
    ASSERT_TRUE(activate(QStringLiteral("選択範囲書込"), 20000).size());
    key("Return");
    ASSERT_TRUE(activate(title::kSave).size());

    // An empty name box: Enter goes nowhere, nothing is asked about replacing.
    key("Return");
    EXPECT_FALSE(waitWindow(title::kOverwrite, 1000)) << "the write dialog held a name";
    if (windowShown(title::kOverwrite)) {
        activate(title::kOverwrite);
        key("Escape");
    }
    ASSERT_TRUE(activate(title::kSave).size());
    key("ctrl+a");
    type(written);
    // The save dialog's own button is 保存(S).
    key("alt+s");
    EXPECT_TRUE(waitWindowGone(title::kSave, 3000)) << "the write dialog has no 保存(S) button";
    if (windowShown(title::kSave)) key("Return");
    ASSERT_TRUE(waitWindowGone(title::kSave));

    EXPECT_EQ(shown(readFile(written)), shown(sjis(QStringLiteral("001行目 テキスト\r\n"))));
    EXPECT_EQ(shown(readFile(file)), shown(source));
}

// On a desktop without a native file dialog (openbox, no GTK platform theme) the save dialog
// lists a folder whose name is Shift-JIS: the editor's text is saved into it by keys, and the
// file lands in that folder, its bytes the text's Shift-JIS.
TEST_F(E2ETest, TheEditorsTextIsSavedIntoAShiftJisNamedFolderByKeys) {
    const QByteArray source = sjis(QStringLiteral("一行目\r\n二行目\r\n"));
    // "0" sorts it first among the files, right after the folders.
    const QString file = writeFile(QStringLiteral("0.txt"), source);
    const QByteArray folder = QFile::encodeName(path(QString())) + "/\x8e\x71";  // 子
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray saved = folder + "/saved.txt";
    startZelv();
    openInEditor(file);
    clickControl(title::kEditor, Form::Editor, "rchtext");
    key("ctrl+Home");
    type(QStringLiteral("B"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    ASSERT_TRUE(activate(title::kSave).size());
    // From the name box to the list (on 0.txt), up to the last folder, 子, and into it; then the
    // name box (Alt+N) takes the new name.
    key("shift+Tab");
    key("Up");
    key("Return");
    key("alt+n");
    key("ctrl+a");
    type(QStringLiteral("saved.txt"));
    key("Return");
    EXPECT_TRUE(waitWindowGone(title::kSave));
    EXPECT_FALSE(waitWindow(title::kOverwrite, 500)) << "a new name was asked about";

    QByteArray written;
    for (int i = 0; i < 100 && written.isEmpty(); ++i) {
        const int fd = ::open(saved.constData(), O_RDONLY);
        if (fd >= 0) {
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            written = QByteArray(buffer, n > 0 ? int(n) : 0);
            ::close(fd);
        }
        if (written.isEmpty()) QThread::msleep(50);
    }
    EXPECT_EQ(shown(written), shown("B" + source));
    EXPECT_EQ(shown(readFile(file)), shown(source));
    killZelv();
    // The scratch folder's own removal would not see these names.
    ::unlink(saved.constData());
    ::rmdir(folder.constData());
}
