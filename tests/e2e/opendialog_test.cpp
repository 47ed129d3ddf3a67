#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QThread>

#include "document/textfile.h"
#include "e2efixture.h"

namespace {

const QString kChooseTitle = QStringLiteral("テキストファイル選択");
const QByteArray kText = E2ETest::sjis(QStringLiteral("日本語のテキスト\r\n２行目\tタブ\r\n"));

// 日本.txt in Shift-JIS, holding kText; its path as bytes.
QByteArray writeShiftJisNamedFile(const E2ETest& test) {
    const QByteArray native = QFile::encodeName(test.path(QString())) + "/\x93\xfa\x96\x7b.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, kText.constData(), size_t(kText.size())), kText.size());
    ::close(fd);
    return native;
}

// ﾃｷｽﾄ選択 from the folder of the file box's file, a Shift-JIS-named file picked by keys in
// the dialog, and what the preview then shows (its page saved from the page editor).
class OpenDialogTest : public E2ETest {
protected:
    // Chooses the Shift-JIS-named file; `pick` are the keys that take the dialog from its start
    // to that file (the Japanese name sorts last in both dialogs) and open it.
    void chooseByKeys(const std::vector<std::string>& pick) {
        const QString first = writeFile(QStringLiteral("first.txt"), "first\r\n");
        native_ = writeShiftJisNamedFile(*this);
        startZelv();
        typeIntoFileBox(first);
        clickControl(title::kMain, Form::Main, "cmdfileselect");
        ASSERT_TRUE(activate(kChooseTitle).size());
        for (const std::string& keys : pick) key(keys);
        ASSERT_TRUE(waitWindowGone(kChooseTitle));
    }

    QByteArray previewedPage() {
        clickControl(title::kMain, Form::Main, "cmdpreview");
        if (!waitWindow(title::kPreview)) return "no preview";
        clickControl(title::kPreview, Form::Preview, "cmdeditpart");
        activate(title::kPageEditor);
        const QString saved = path(QStringLiteral("page.txt"));
        key("ctrl+s");
        if (activate(title::kSave).empty()) return "Ctrl+S opened no save dialog";
        type(saved);
        key("Return");
        for (int i = 0; i < 100 && readFile(saved).isEmpty(); ++i) QThread::msleep(50);
        return readFile(saved);
    }

    // The file the preview read: 終了 stores it as the first recent file.
    QByteArray previewedFile() {
        clickControl(title::kMain, Form::Main, "cmdpreview");
        if (!waitWindow(title::kPreview)) return "no preview";
        clickControl(title::kMain, Form::Main, "cmdend");
        if (!waitZelvExit()) return "still running";
        const QString store = QString::fromUtf8(readFile(userStoreFile()));
        for (const QString& line : store.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("RecentFile1=")))
                return nativeName(line.mid(12).trimmed());
        return QByteArray();
    }

    void TearDown() override {
        // The scratch folder's own removal would not see this name.
        if (!native_.isEmpty()) ::unlink(native_.constData());
        E2ETest::TearDown();
    }

    QByteArray native_;
};

// On a desktop without a native file dialog (openbox, no GTK platform theme) the program's own
// dialog lists the file: from the name box, Shift+Tab goes to the list.
TEST_F(OpenDialogTest, AShiftJisNamedFileIsPickedByKeysAndPreviewed) {
    chooseByKeys({"shift+Tab", "End", "Return"});
    // The page's lines, joined by the line ends between them.
    EXPECT_EQ(shown(previewedPage()), shown(kText.chopped(2)));
}

// With GTK's dialog the user keeps it; it lists the Shift-JIS name under the text filter, and
// the name chosen there is the file's own bytes.
class GtkOpenDialogTest : public OpenDialogTest {
protected:
    GtkOpenDialogTest() { programEnvironment_ = {"QT_QPA_PLATFORMTHEME=gtk3"}; }
};

TEST_F(GtkOpenDialogTest, AShiftJisNamedFileIsListedUnderTheTextFilter) {
    chooseByKeys({"End", "Return"});
    EXPECT_EQ(shown(previewedFile()), shown(native_));
}

}  // namespace
