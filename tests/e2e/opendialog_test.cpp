#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QThread>

#include "document/textfile.h"
#include "e2efixture.h"

namespace {

const QString kChooseTitle = QStringLiteral("テキストファイル選択");

// On a desktop without a native file dialog (openbox, no GTK platform theme), ﾃｷｽﾄ選択 lists a
// file whose name is Shift-JIS bytes; picked by keys, it is the file the preview shows.
TEST_F(E2ETest, AShiftJisNamedFileIsPickedByKeysAndPreviewed) {
    const QString first = writeFile(QStringLiteral("first.txt"), "first\r\n");
    const QByteArray text = sjis(QStringLiteral("日本語のテキスト\r\n２行目\tタブ\r\n"));
    // 日本.txt in Shift-JIS.
    const QByteArray native = QFile::encodeName(path(QString())) + "/\x93\xfa\x96\x7b.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    ::close(fd);
    startZelv();

    // The dialog opens in the folder of the file box's file; from the name box, Shift+Tab goes
    // to the list, where the Japanese name sorts last.
    typeIntoFileBox(first);
    clickControl(title::kMain, Form::Main, "cmdfileselect");
    ASSERT_TRUE(activate(kChooseTitle).size());
    key("shift+Tab");
    key("End");
    key("Return");
    ASSERT_TRUE(waitWindowGone(kChooseTitle));

    clickControl(title::kMain, Form::Main, "cmdpreview");
    ASSERT_TRUE(waitWindow(title::kPreview)) << "no preview";
    clickControl(title::kPreview, Form::Preview, "cmdeditpart");
    activate(title::kPageEditor);
    const QString saved = path(QStringLiteral("page.txt"));
    key("ctrl+s");
    ASSERT_TRUE(activate(title::kSave).size()) << "Ctrl+S opened no save dialog";
    type(saved);
    key("Return");
    for (int i = 0; i < 100 && readFile(saved).isEmpty(); ++i) QThread::msleep(50);
    // The page's lines, joined by the line ends between them.
    EXPECT_EQ(shown(readFile(saved)), shown(text.chopped(2)));
    // The scratch folder's own removal would not see this name.
    ::unlink(native.constData());
}

}  // namespace
