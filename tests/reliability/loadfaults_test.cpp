// The file a command is about to read goes bad, and files that are bad from the start, through
// the preview and print commands as the user runs them.

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "faultkit.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/main/loading.h"
#include "windows/preview/frmpreview.h"

namespace {

using namespace std::chrono_literals;

const QString kCaption = QStringLiteral("ZELV");
const QString kBigPreviewTitle = QStringLiteral("BigData読込Masege");
const QString kBigPrintTitle = QStringLiteral("BigData印刷Masege");

QByteArray native(const QString& path) { return QFile::encodeName(path); }

class CommandRun : public testing::Test {
protected:
    CommandRun() : main(t.app->windows.zelv()) {
        main.setWindowTitle(kCaption);
        main.cmbtype->setCurrentText(QStringLiteral("Ａ４縦"));
        main.txtleftmage->setText(QStringLiteral("10"));
        main.cmbpage->setCurrentText(QStringLiteral("0"));
        main.optgo->setChecked(true);
        t.state().printerFontName = QStringLiteral("PrinterFont");
    }

    // The user's file choice through "ﾃｷｽﾄ選択".
    void choose(const QString& path) {
        t.dialogs.chooseFile(path);
        main.cmdfileselect_Click();
        ASSERT_EQ(main.cmbrecentfiles->currentText(), path);
    }

    void run(LoadCommand command) {
        faultkit::Watchdog dog(
            30s, command == LoadCommand::Preview ? "the preview command" : "the print command");
        if (command == LoadCommand::Preview)
            main.cmdpreview_Click();
        else
            main.cmdprint_Click();
    }

    bool previewShown() {
        return t.app->windows.hasPreview() && t.app->windows.preview().isVisible();
    }

    // The boxes other than the two questions a test answers on purpose.
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const auto& s : t.dialogs.shown)
            if (s.title != kBigPreviewTitle && s.title != kBigPrintTitle) out.push_back(s.text);
        return out;
    }

    TestApp t;
    frmzelv& main;
};

// What goes wrong with the chosen file, and what the user is then told.
struct Fault {
    const char* name;
    std::function<void(const QString&)> apply;
    // The message when the fault is in place before the command starts (the command's own
    // check sees it) and when it comes while the command waits on its big-file question
    // (the read sees it).
    const char* before;
    const char* during;
    bool needsPermissions;
};

const Fault kFaults[] = {
    {"removed", [](const QString& p) { QFile::remove(p); }, "は存在しません。", "は存在しません。",
     false},
    {"unreadable", [](const QString& p) { ::chmod(native(p).constData(), 0); },
     "を読み込めません。読み取りの権限がありません。",
     "を読み込めません。読み取りの権限がありません。", true},
    {"a directory",
     [](const QString& p) {
         QFile::remove(p);
         QDir().mkdir(p);
     },
     "は存在しません。", "は通常のファイルではないため、読み込めません。", false},
    {"a FIFO",
     [](const QString& p) {
         QFile::remove(p);
         ::mkfifo(native(p).constData(), 0600);
     },
     "は通常のファイルではないため、読み込めません。",
     "は通常のファイルではないため、読み込めません。", false},
};

// A file over the 2 MB mark, so each command asks its big-file question between its check of
// the path and the read: the window in which a file can change under a command.
QByteArray bigText() { return QByteArray("line of text\r\n").repeated(160000); }

TEST_F(CommandRun, ChosenFileGoesBadBeforeTheLoad) {
    for (LoadCommand command : {LoadCommand::Preview, LoadCommand::Print}) {
        for (bool whileAsking : {false, true}) {
            for (const Fault& f : kFaults) {
                SCOPED_TRACE(
                    std::string(command == LoadCommand::Preview ? "preview, " : "print, ") +
                    (whileAsking ? "during the question, " : "before the command, ") + f.name);
                const QString path = t.writeFile(QStringLiteral("chosen.txt"), bigText());
                choose(path);
                t.dialogs.shown.clear();
                t.printer.documents.clear();
                faultkit::NoPermissionOverride asUser;
                if (f.needsPermissions && !asUser.holds())
                    GTEST_SKIP() << "cannot give up root's file rights";
                if (whileAsking) {
                    t.dialogs.onMessage = [&](const FakeDialogs::Shown& s) {
                        if (s.title == kBigPreviewTitle || s.title == kBigPrintTitle) f.apply(path);
                    };
                    t.dialogs.answer(command == LoadCommand::Preview ? MsgResult::No
                                                                     : MsgResult::Ok);
                } else {
                    f.apply(path);
                }

                run(command);
                t.dialogs.onMessage = nullptr;

                const std::vector<QString> shown = messages();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0], path + QString::fromUtf8(whileAsking ? f.during : f.before));
                EXPECT_EQ(main.windowTitle(), kCaption);
                EXPECT_FALSE(previewShown());
                EXPECT_TRUE(t.printer.documents.empty());
                EXPECT_EQ(t.state().document.totalLines, 0);
                EXPECT_FALSE(t.state().jobRunning);

                // The same path made good again loads as if nothing had happened.
                ::chmod(native(path).constData(), 0644);
                QDir().rmdir(path);
                QFile::remove(path);
                t.writeFile(QStringLiteral("chosen.txt"), "again\r\n");
                t.dialogs.shown.clear();
                main.cmdpreview_Click();
                EXPECT_TRUE(previewShown());
                EXPECT_EQ(t.state().document.totalLines, 1);
                t.app->windows.preview().hide();
                QFile::remove(path);
                t.state().document.loadedFile.clear();
            }
        }
    }
}

// Every stored piece, in order, rebuilds the file byte for byte; none is wider than the width;
// `boundary(offset)` says where a piece may begin.
void expectKeptWhole(const SharedState& s, const QByteArray& file,
                     const std::function<bool(std::int64_t)>& boundary) {
    std::int64_t at = 0;
    std::int64_t wide = 0, misplaced = 0, different = 0;
    for (std::int64_t i = 0; i < s.document.totalLines; ++i) {
        const std::string_view b = s.document.store.bytes(i);
        if (static_cast<int>(b.size()) > s.lineWidthBytes) ++wide;
        if (boundary && !boundary(at)) ++misplaced;
        if (at + static_cast<std::int64_t>(b.size()) > file.size() ||
            std::memcmp(file.constData() + at, b.data(), b.size()) != 0)
            ++different;
        at += static_cast<std::int64_t>(b.size());
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(s.document.store.byteCount(), file.size());
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(different, 0);
}

TEST_F(CommandRun, FiftyMegabyteLineWithoutALineEnd) {
    // A one-byte character first, so that every cut has to step around a two-byte one.
    const QByteArray a = TestApp::sjis(QStringLiteral("あ"));
    const QByteArray file = "x" + a.repeated(25 * 1024 * 1024);
    const QString path = t.writeFile(QStringLiteral("oneline.txt"), file);
    // Both answers read the whole line: the 50,000-line choice stops after the input line
    // that crosses the mark, and this one line is all there is.
    for (MsgResult answer : {MsgResult::Yes, MsgResult::No}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "first 50,000 lines" : "all");
        choose(path);
        t.dialogs.shown.clear();
        t.dialogs.answer(answer);
        run(LoadCommand::Preview);
        ASSERT_EQ(t.dialogs.shown.size(), 1u);
        EXPECT_EQ(t.dialogs.last().title, kBigPreviewTitle);
        ASSERT_TRUE(previewShown());
        const int width = t.state().lineWidthBytes;
        ASSERT_GT(width, 2);
        // Pieces of width - 1 bytes (odd widths) or width bytes after the first.
        expectKeptWhole(t.state(), file,
                        [](std::int64_t at) { return at == 0 || (at - 1) % 2 == 0; });
        const std::int64_t even = width - width % 2;
        EXPECT_EQ(t.state().document.totalLines, 1 + (file.size() - (width - 1) + even - 1) / even);
        t.app->windows.preview().hide();
    }
}

TEST_F(CommandRun, FiveMillionEmptyLines) {
    const struct {
        const char* name;
        const char* end;
    } ends[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        const QString path =
            t.writeFile(QStringLiteral("empty-lines.txt"), QByteArray(e.end).repeated(5000000));
        for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            choose(path);
            t.dialogs.shown.clear();
            t.dialogs.answer(answer);
            run(LoadCommand::Preview);
            ASSERT_TRUE(previewShown());
            // The store was sized for a tenth of the byte count and grew to hold them all.
            EXPECT_EQ(t.state().document.totalLines, answer == MsgResult::No ? 5000000 : 50001);
            EXPECT_EQ(t.state().document.store.byteCount(), 0);
            EXPECT_TRUE(t.state().document.store.bytes(t.state().document.totalLines - 1).empty());
            EXPECT_EQ(t.state().document.loadTruncated, answer == MsgResult::Yes);
            t.app->windows.preview().hide();
        }
    }
}

TEST_F(CommandRun, OnlyBadBytesAreAllKeptShownAndPrinted) {
    // Bytes that never make a two-byte character here: bytes outside every range, a lead byte
    // before a byte that cannot follow it, NUL, and a lead byte as the very last byte.
    const QByteArray pattern("\x80\xA0\xFD\xFE\xFF\x00\x81\x7F\xEF\x20\xFC\x7F", 12);
    QByteArray file = pattern.repeated(100000);
    file += '\x9F';
    const QString path = t.writeFile(QStringLiteral("bad.bin"), file);
    choose(path);
    run(LoadCommand::Preview);
    ASSERT_TRUE(previewShown());
    EXPECT_TRUE(t.dialogs.shown.empty());
    const SharedState& s = t.state();
    const int width = s.lineWidthBytes;
    EXPECT_EQ(s.document.totalLines, (file.size() + width - 1) / width);
    expectKeptWhole(s, file, nullptr);
    EXPECT_FALSE(t.app->windows.preview().txtpreview->toPlainText().isEmpty());

    // The print command reuses the document and prints every page of it.
    t.dialogs.shown.clear();
    t.dialogs.answer(MsgResult::Ok);   // reuse
    t.dialogs.answer(MsgResult::Yes);  // print
    run(LoadCommand::Print);
    ASSERT_EQ(t.dialogs.shown.size(), 2u);
    const std::int64_t pages = (s.document.totalLines + s.linesPerPage - 1) / s.linesPerPage;
    EXPECT_EQ(static_cast<std::int64_t>(t.printer.documents.size()), pages);
    EXPECT_EQ(main.windowTitle(), kCaption);
}

}  // namespace
