#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QThread>

#include "document/textfile.h"
#include "e2efixture.h"

namespace {

const QString kMain = QStringLiteral("ZELV");
const QString kPreview = QStringLiteral("プレビュー");
const QString kPageEditor = QStringLiteral("現ページ編集");
const QString kSaveDialog = QStringLiteral("保存ファイル名");

// 200 lines "L000" ... "L199": three pages of 66 lines and a short fourth.
QByteArray numberedLines() {
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += QByteArray("L") + QByteArray::number(i).rightJustified(3, '0') + "\r\n";
    return bytes;
}

class DesktopTest : public E2ETest {
protected:
    // From the main window, by keys only (the places of controls change with the scale): the
    // path into the file box, then Tab to ﾌﾟﾚﾋﾞｭｰ (the eighth control after it) and Space.
    void openPreview(const QString& file) {
        activate(kMain);
        key("ctrl+a");
        key("BackSpace");
        type(file);
        for (int i = 0; i < 8; ++i) key("Tab");
        key("space");
        ASSERT_TRUE(waitWindow(kPreview)) << "no preview";
    }
};

TEST_F(DesktopTest, TheMainWindowCarriesTheProgramsIcon) {
    startZelv();
    const std::optional<std::string> main = waitWindow(kMain);
    ASSERT_TRUE(main);
    const std::string icon = xprop(*main, "_NET_WM_ICON");
    EXPECT_NE(icon.find("Icon ("), std::string::npos) << icon;
    EXPECT_NE(xprop(*main, "WM_CLASS").find("\"zelv\""), std::string::npos);
}

// PgDn shows the next page; the page then goes into the editor and Ctrl+S writes it: the file
// holds exactly the second page's lines.
TEST_F(DesktopTest, PgDnMovesThePreviewOnePageAndCtrlSSavesThePage) {
    const QString file = writeFile(QStringLiteral("numbers.txt"), numberedLines());
    startZelv();
    openPreview(file);
    activate(kPreview);
    key("Next");
    clickControl(kPreview, Form::Preview, "cmdeditpart");
    activate(kPageEditor);
    const QString saved = path(QStringLiteral("page2.txt"));
    key("ctrl+s");
    ASSERT_TRUE(waitWindow(kSaveDialog)) << "Ctrl+S opened no save dialog";
    activate(kSaveDialog);
    type(saved);
    key("Return");
    for (int i = 0; i < 100 && readFile(saved).isEmpty(); ++i) QThread::msleep(50);
    const QString text = QString::fromLatin1(readFile(saved));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << "nothing saved";
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("L066")) << shown(readFile(saved));
    EXPECT_EQ(lines.last().trimmed(), QStringLiteral("L131"));
    EXPECT_EQ(lines.size(), 66);
}

// A 1280 x 1000 screen at scale 2 is 640 x 500 logical pixels; the preview's designed
// 640 x 560 would put 閉じる and the scroll bar below the screen.
class HighDpiTest : public DesktopTest {
protected:
    HighDpiTest() {
        screen_ = "1280x1000x24";
        programEnvironment_ = {"QT_SCALE_FACTOR=2"};
    }
};

TEST_F(HighDpiTest, ThePreviewFitsTheScreenAtScaleTwo) {
    const QString file = writeFile(QStringLiteral("numbers.txt"), numberedLines());
    startZelv();
    const QRect screen(0, 0, 1280, 1000);
    const std::optional<std::string> main = waitWindow(kMain);
    ASSERT_TRUE(main);
    EXPECT_TRUE(screen.contains(frameGeometry(*main)));
    openPreview(file);
    const std::optional<std::string> preview = waitWindow(kPreview);
    ASSERT_TRUE(preview);
    // The window manager has framed it by now; its frame and client lie within the screen.
    for (int i = 0; i < 20 && frameGeometry(*preview) == clientGeometry(*preview); ++i)
        QThread::msleep(50);
    const QRect frame = frameGeometry(*preview);
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_GT(clientGeometry(*preview).height(), 700) << "shrunk more than it had to";
}

}  // namespace

namespace {

// The editor's designed 733 x 533 is 1466 x 1066 device pixels at scale 2.
TEST_F(HighDpiTest, TheEditorFitsTheScreenAtScaleTwo) {
    const QString file = writeFile(QStringLiteral("numbers.txt"), numberedLines());
    startZelv();
    activate(kMain);
    key("ctrl+a");
    key("BackSpace");
    type(file);
    for (int i = 0; i < 7; ++i) key("Tab");
    key("space");
    const std::optional<std::string> editor = waitWindow(QStringLiteral("編集・部分印刷"));
    ASSERT_TRUE(editor) << "no editor";
    for (int i = 0; i < 20 && frameGeometry(*editor) == clientGeometry(*editor); ++i)
        QThread::msleep(50);
    const QRect frame = frameGeometry(*editor);
    EXPECT_TRUE(QRect(0, 0, 1280, 1000).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

}  // namespace

namespace {

// A real drag from another program (a file manager's part played by zelv_dragsource): press on
// the source, move onto the main window's file box in steps, release. What the file box took is
// what 終了 stores as the first recent file.
class DropTest : public DesktopTest {
protected:
    // Drags the file onto the main window; the source's verdict ("accepted" / "refused").
    std::string dragOntoMainWindow(const QString& file) {
        const std::optional<std::string> main = waitWindow(kMain);
        if (!main) return "no main window";
        return dragFile(file, clientGeometry(*main).topLeft() +
                                  controlRect(Form::Main, "cmbrecentfiles").center());
    }

    // 終了 stores the file box's path as RecentFile1.
    QString storedFirstRecentFile() {
        clickControl(kMain, Form::Main, "cmdend");
        EXPECT_TRUE(waitZelvExit());
        const QString store = QString::fromUtf8(readFile(userStoreFile()));
        for (const QString& line : store.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("RecentFile1="))) return line.mid(12).trimmed();
        return QString();
    }
};

TEST_F(DropTest, ATextFileDroppedOnTheMainWindowIsChosen) {
    const QString file = writeFile(QStringLiteral("dropped.txt"), numberedLines());
    startZelv();
    EXPECT_EQ(dragOntoMainWindow(file), "accepted");
    EXPECT_EQ(storedFirstRecentFile(), file);
}

// A name that is not UTF-8 (Shift-JIS bytes) is taken with its bytes, and 終了 keeps it so.
TEST_F(DropTest, AFileWhoseNameIsNotUtf8IsChosenWithItsBytes) {
    const QByteArray native = QFile::encodeName(path(QString())) + "/\x93\xfa\x96\x7b.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "text\r\n", 6), 6);
    ::close(fd);
    startZelv();
    EXPECT_EQ(dragOntoMainWindow(nameFromNative(native)), "accepted");
    EXPECT_EQ(nativeName(storedFirstRecentFile()), native);
    // The scratch folder's own removal would not see this name and leave the folder behind.
    ::unlink(native.constData());
}

TEST_F(DropTest, APictureIsRefused) {
    const QString file =
        writeFile(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    startZelv();
    EXPECT_EQ(dragOntoMainWindow(file), "refused");
    EXPECT_EQ(storedFirstRecentFile(), QString());
}

}  // namespace
