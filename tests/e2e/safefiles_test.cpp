// The editor's save and open on the real program: bytes that were read come back exactly, a
// file keeps its owner, mode and links, a change on disk is asked about, what is not a regular
// file is refused, and planted links beside the settings are never written through.

#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>

#include "document/textfile.h"
#include "e2efixture.h"

namespace {

const QString kMain = QStringLiteral("ZELV");
const QString kEditor = QStringLiteral("編集・部分印刷");
const QString kFileDialog = QStringLiteral("保存ファイル名");
const QString kOverwrite = QStringLiteral("上書確認");
const QString kChangedOnDisk = QStringLiteral("変更確認");
constexpr uid_t kNobody = 65534;

class SafeFilesE2E : public E2ETest {
protected:
    void openInEditor(const QString& file) {
        typeIntoFileBox(file);
        clickControl(kMain, Form::Main, "cmdedit");
        ASSERT_TRUE(waitWindow(kEditor));
    }

    // Types at the very start of the editor's text.
    void typeAtStart(const QString& text) {
        clickControl(kEditor, Form::Editor, "rchtext");
        key("ctrl+Home");
        type(text);
    }

    // 保存, Enter in the file dialog (it offers the file's own name) and in the overwrite
    // question; then waits until the save is done.
    void saveOverItself() {
        clickControl(kEditor, Form::Editor, "cmdsave");
        activate(kFileDialog);
        key("Return");
        activate(kOverwrite);
        key("Return");
        ASSERT_TRUE(waitWindowGone(kOverwrite));
    }

    // Waits until the file holds the bytes (a save renames or rewrites it a moment after the
    // question closes); its bytes either way.
    QByteArray settledBytes(const QString& file, const QByteArray& expected) {
        for (int i = 0; i < 50 && readFile(file) != expected; ++i) QThread::msleep(40);
        return readFile(file);
    }
};

TEST_F(SafeFilesE2E, SavesWriteBackTheBytesThatWereReadAndKeepThemAroundAnEdit) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 without mark, one stray byte",
         "caf\xE9 " + QStringLiteral("日本語のテキスト\n二行目\n").toUtf8()},
        {"UTF-8 mark, Shift-JIS bytes inside",
         "\xEF\xBB\xBF" + QStringLiteral("日本語\n").toUtf8() + sjis(QStringLiteral("漢字\n"))},
        {"Shift-JIS with NUL and a cut lead byte", sjis(QStringLiteral("あい")) +
                                                       QByteArray("\0", 1) +
                                                       sjis(QStringLiteral("う")) + "\x82\r\nend"},
        {"mixed line ends", "a\r\nb\nc\rd\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("doc.txt"), c.bytes);
        startZelv();
        openInEditor(file);
        saveOverItself();
        EXPECT_EQ(shown(settledBytes(file, c.bytes)), shown(c.bytes));

        typeAtStart(QStringLiteral("X"));
        saveOverItself();
        // The mark (when there is one) stays first.
        const qsizetype body = c.bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const QByteArray edited = c.bytes.left(body) + "X" + c.bytes.mid(body);
        EXPECT_EQ(shown(settledBytes(file, edited)), shown(edited));
        EXPECT_FALSE(windowShown(QStringLiteral("文字コード確認")));
        killZelv();
    }
}

TEST_F(SafeFilesE2E, ASaveKeepsOwnerModeAndHardLinks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    const QByteArray bytes = "first line\r\nsecond line\r\n";
    const QString file = writeFile(QStringLiteral("theirs.txt"), bytes);
    const QString other = path(QStringLiteral("second-name.txt"));
    ASSERT_EQ(::chown(native(file).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(native(file).constData(), 02640), 0);
    ASSERT_EQ(::link(native(file).constData(), native(other).constData()), 0);

    startZelv();
    openInEditor(file);
    typeAtStart(QStringLiteral("X"));
    saveOverItself();
    EXPECT_EQ(shown(settledBytes(file, "X" + bytes)), shown("X" + bytes));
    const struct stat st = statOf(file);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(shown(readFile(other)), shown("X" + bytes));
}

TEST_F(SafeFilesE2E, AFileChangedOnDiskIsNotOverwrittenWithoutAWord) {
    const QByteArray mine = "mine\r\n";
    const QByteArray theirs = "written by another program meanwhile\r\n";
    const QString file = writeFile(QStringLiteral("shared.txt"), mine);
    startZelv();
    openInEditor(file);
    writeFile(QStringLiteral("shared.txt"), theirs);
    typeAtStart(QStringLiteral("X"));
    saveOverItself();
    activate(kChangedOnDisk);
    key("Escape");  // キャンセル
    ASSERT_TRUE(waitWindowGone(kChangedOnDisk));
    EXPECT_EQ(shown(readFile(file)), shown(theirs));

    clickControl(kEditor, Form::Editor, "cmdsave");
    activate(kFileDialog);
    key("Return");
    activate(kOverwrite);
    key("Return");
    activate(kChangedOnDisk);
    key("Return");  // OK: overwrite
    EXPECT_EQ(shown(settledBytes(file, "X" + mine)), shown("X" + mine));
}

TEST_F(SafeFilesE2E, WhatIsNotARegularFileIsRefusedAndTheProgramGoesOn) {
    std::vector<QString> inputs;
    ASSERT_EQ(::mkfifo(native(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    inputs.push_back(path(QStringLiteral("fifo")));
    if (::mknod(native(path(QStringLiteral("zero"))).constData(), S_IFCHR | 0666, makedev(1, 5)) ==
        0)
        inputs.push_back(path(QStringLiteral("zero")));
    const QByteArray bytes = "plain text\r\n";
    const QString plain = writeFile(QStringLiteral("plain.txt"), bytes);

    startZelv();
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const mode_t kind = statOf(input).st_mode;
        typeIntoFileBox(input);
        clickControl(kMain, Form::Main, "cmdedit");
        // The message box comes up beside the main window, and has the focus.
        ASSERT_TRUE(waitZelvWindows(2)) << "no message";
        key("Return");
        ASSERT_TRUE(waitZelvWindows(1));
        EXPECT_FALSE(windowShown(kEditor));
        EXPECT_EQ(statOf(input).st_mode, kind);
    }
    // Still answering: a regular file opens.
    openInEditor(plain);
    EXPECT_EQ(shown(readFile(plain)), shown(bytes));
}

TEST_F(SafeFilesE2E, PlantedLinksBesideTheSettingsAreLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device node and a foreign file";
    // Zelv.dat a link to another user's file; Zelv.ini a link to a device node; both made here.
    const QByteArray foreign = "not a settings file\r\n";
    const QString target = writeFile(QStringLiteral("foreign.txt"), foreign);
    ASSERT_EQ(::chown(native(target).constData(), kNobody, kNobody), 0);
    const QString dat = programDir() + QStringLiteral("/Zelv.dat");
    QFile::remove(dat);
    ASSERT_EQ(::symlink(native(target).constData(), native(dat).constData()), 0);

    const QString device = path(QStringLiteral("null"));
    ASSERT_EQ(::mknod(native(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const QString ini = userStoreFile();
    QDir().mkpath(QFileInfo(ini).absolutePath());
    QFile::remove(ini);
    ASSERT_EQ(::symlink(native(device).constData(), native(ini).constData()), 0);
    const QString dangling = home() + QStringLiteral("/.config/Zelv/Other.ini");

    startZelv();
    clickControl(kMain, Form::Main, "cmdend");
    ASSERT_TRUE(waitZelvExit());
    EXPECT_EQ(shown(readFile(target)), shown(foreign));
    EXPECT_EQ(statOf(target).st_uid, kNobody);
    EXPECT_TRUE(S_ISLNK(statOf(dat, false).st_mode));
    EXPECT_TRUE(S_ISLNK(statOf(ini, false).st_mode));
    EXPECT_TRUE(S_ISCHR(statOf(device).st_mode));
    EXPECT_FALSE(QFileInfo::exists(dangling));
}

TEST_F(SafeFilesE2E, ANameThatLooksLikeAnOptionOrIsNotUtf8OpensItsFile) {
    const QString startDialog = QStringLiteral("下記テキストの処理を選択して下さい。");
    const QByteArray names[] = {"-reverse", "-nograb", "bad\xFF\xFEname.txt"};
    const QByteArray bytes = "the file's own text\r\n";
    const QByteArray folder = native(path(QString()));
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    for (const QByteArray& name : names) {
        SCOPED_TRACE(shown(name));
        const QByteArray file = folder + "/" + name;
        {
            ASSERT_EQ(::access(file.constData(), F_OK), -1);
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
            ::close(fd);
        }
        // Named as a user in that folder names it: the bare name, started from there.
        ASSERT_EQ(::chdir(folder.constData()), 0);
        startZelv({nameFromNative(name)}, startDialog);
        ASSERT_EQ(::chdir(previous), 0);
        clickControl(startDialog, Form::StartOption, "cmdstartedit");
        ASSERT_TRUE(waitWindow(kEditor));
        typeAtStart(QStringLiteral("X"));
        saveOverItself();
        QByteArray now;
        for (int i = 0; i < 50; ++i) {
            const int fd = ::open(file.constData(), O_RDONLY);
            char buffer[256];
            const ssize_t n = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
            if (fd >= 0) ::close(fd);
            now = n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
            if (now == "X" + bytes) break;
            QThread::msleep(40);
        }
        EXPECT_EQ(shown(now), shown("X" + bytes));
        killZelv();
        // By its own bytes: the temporary folder's removal goes by decoded names and would
        // leave a name that is not UTF-8 (and with it the folder) behind.
        ::unlink(file.constData());
    }
}

TEST_F(SafeFilesE2E, TerminationSignalsEndAPrintJobAsExitDoes) {
    const int signals[] = {SIGTERM, SIGHUP};
    QByteArray text;
    for (int i = 0; i < 60000; ++i) text += sjis(QStringLiteral("%1 行目の本文です。\r\n").arg(i));
    const QString file = writeFile(QStringLiteral("long.txt"), text);
    const QString pdfFolder = path(QStringLiteral("pdf"));
    // A fresh look each time: a QDir keeps the listing it made once.
    auto pdfFiles = [&](const QStringList& patterns = {}) {
        return QDir(pdfFolder).entryList(patterns, QDir::Files | QDir::Hidden);
    };
    for (int signal : signals) {
        SCOPED_TRACE(signal);
        startZelv();
        const std::optional<std::string> main = waitWindow(kMain);
        ASSERT_TRUE(main);
        const pid_t pid = std::stoi(xdotool({"getwindowpid", *main}));
        typeIntoFileBox(file);
        clickControl(kMain, Form::Main, "cmdprint");
        activate(QStringLiteral("印刷処理"));  // the printer question: はい
        key("Return");
        // Pages are being written: the first one is in the folder, or still being rendered.
        bool printing = false;
        for (int i = 0; i < 250 && !printing; ++i) {
            printing = !pdfFiles().isEmpty();
            if (!printing) QThread::msleep(20);
        }
        if (!printing) {
            std::string names;
            for (const QString& id :
                 QString::fromStdString(xdotool({"search", "--onlyvisible", "--name", "."}))
                     .split('\n', Qt::SkipEmptyParts))
                names += xdotool({"getwindowname", id.toStdString()}) + "|";
            FAIL() << "the print job did not start; windows: " << names;
        }
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(waitZelvExit(15000));
        const QStringList left = pdfFiles({QStringLiteral("*.part")});
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        // The exit sequence ran: the file is in the stored recent files.
        EXPECT_TRUE(readFile(userStoreFile()).contains("long.txt"));
        for (const QString& name : pdfFiles()) QFile::remove(pdfFolder + QLatin1Char('/') + name);
    }
}

}  // namespace
