/*
 * Tests dropping a file on the main window at two levels. droppedTextFile is first given mime data
 * directly and must return the path for one local text file and nothing for other drags. Then drag
 * events are sent to the window itself, to see that an accepted drop sets the file box and size
 * label and resets the reading state. A refused drop, or one made during a job, must leave both as
 * they were. The two levels share DropFiles, which creates real files because the decision depends
 * on what is on disk.
 */
#include "windows/main/filedrop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "document/textfile.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"

namespace {

const char kPngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0";
// The bytes contain zeros, so the length is taken from sizeof, less the closing zero, instead of
// being found by searching for the first zero.
const QByteArray kPng(kPngBytes, sizeof kPngBytes - 1);

// Files of every kind a user might drag, in a fresh folder.
struct DropFiles {
    // The files are written in the initialiser list and live in the folder of the TestApp passed
    // in, which therefore has to outlive their use.
    explicit DropFiles(const TestApp& t)
        : txt(t.writeFile("memo.txt", "hello\r\n")),
          readme(t.writeFile("README", "plain words, no dot in the name\n")),
          sjis(t.writeFile("notes",
                           TestApp::sjis(QStringLiteral("日本語のテキスト\r\n二行目\r\n")))),
          log(t.writeFile("build.log", "line\n")),
          emptyTxt(t.writeFile("empty.txt", "")),
          png(t.writeFile("picture.png", kPng)),
          folder(t.path("folder")) {
        // For the folder, the list above sets just the path; the directory itself is made here.
        QDir().mkpath(folder);
    }
    QString txt, readme, sjis, log, emptyTxt, png, folder;
};

// Does not look at the disk, so it can also make a drag for a file that is gone. The caller owns
// the result.
std::unique_ptr<QMimeData> urlsOf(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

TEST(FileDrop, OneLocalTextFileIsTakenAnythingElseRefused) {
    TestApp t;
    const DropFiles f(t);
    struct Case {
        const char* why;
        // Owned by the case, which makes Case move-only; the specially built data is moved into
        // the table.
        std::unique_ptr<QMimeData> data;
        QString taken;  // empty: refused
    };
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.org/a.txt"))});
    // As a file manager sends it: the name's bytes percent-escaped.
    const QByteArray notUtf8Bytes = QFile::encodeName(t.dir.path()) + "/\x93\xfa\x96\x7b.txt";
    {
        // The file is created with the system call, so its name on disk has exactly these bytes,
        // without a detour through QString. The byte 0x93 cannot begin a UTF-8 character.
        const int fd = ::open(notUtf8Bytes.constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "text\n", 5), 5);
        ::close(fd);
    }
    // The name as the program represents such bytes; the path returned for the drop must be this
    // same string.
    const QString notUtf8Name = nameFromNative(notUtf8Bytes);
    auto notUtf8 = std::make_unique<QMimeData>();
    // The slash is left out of the escaping, so the URL keeps its folder separators while the
    // other special bytes become %XX.
    notUtf8->setUrls({QUrl::fromEncoded("file://" + notUtf8Bytes.toPercentEncoding("/"))});
    auto bareText = std::make_unique<QMimeData>();
    // The text names a file that exists, so what gets this case refused is the missing URL and not
    // a missing file.
    bareText->setText(f.txt);
    Case cases[] = {
        {"a .txt file", urlsOf({f.txt}), f.txt},
        {"a text file without a dot (README)", urlsOf({f.readme}), f.readme},
        {"Shift-JIS text without a dot", urlsOf({f.sjis}), f.sjis},
        {"a log file", urlsOf({f.log}), f.log},
        {"an empty .txt file", urlsOf({f.emptyTxt}), f.emptyTxt},
        {"a picture", urlsOf({f.png}), {}},
        {"a folder", urlsOf({f.folder}), {}},
        {"two text files", urlsOf({f.txt, f.readme}), {}},
        {"a file that is gone", urlsOf({t.path("gone.txt")}), {}},
        {"a text file whose name is not UTF-8", std::move(notUtf8), notUtf8Name},
        {"a web address", std::move(web), {}},
        {"bare text naming a file", std::move(bareText), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<QString> taken = droppedTextFile(*c.data);
        if (c.taken.isEmpty())
            EXPECT_FALSE(taken.has_value()) << taken->toStdString();
        else
            EXPECT_EQ(taken.value_or(QString()), c.taken);
    }
}

class MainWindowDrop : public ::testing::Test {
protected:
    void SetUp() override {
        SharedState& s = t.state();
        s.document.totalLines = 500;
        s.linesPerPage = 66;
        s.page.at(66, s.linesPerPage);
        s.find.lastPos = 40;
        main().cmbrecentfiles->setEditText(QStringLiteral("/before.txt"));
        main().lbldatasize->setText(QStringLiteral("9"));
        main().show();
    }
    frmzelv& main() { return t.app->windows.zelv(); }

    // Drags the data over the window and lets it go there; whether the window took it.
    bool dragAndDrop(const QMimeData& data) {
        const QPoint at = main().cmbrecentfiles->geometry().center();
        // The events are sent straight to the main window, so no drag from the desktop is needed.
        // They point at data without owning it, and the caller keeps it alive until this returns.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main(), &enter);
        // Once the enter event is refused no move or drop follows, just as in a real drag.
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main(), &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&main(), &drop);
        return drop.isAccepted();
    }

    // Covers the controls as well as the shared state, since a drop that is taken changes both.
    void expectUnchanged() {
        const SharedState& s = t.state();
        EXPECT_EQ(main().cmbrecentfiles->currentText(), QStringLiteral("/before.txt"));
        EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("9"));
        EXPECT_EQ(s.document.totalLines, 500);
        EXPECT_EQ(s.page.number(), 2);
    }

    TestApp t;
};

TEST_F(MainWindowDrop, ATextFileIsChosenAsTheFileChoiceChoosesIt) {
    // 1234567 bytes, so that the size label has to show two thousands separators.
    const QByteArray bytes(1234567, 'a');
    const QString path = t.writeFile(QStringLiteral("big file.txt"), bytes);
    ASSERT_TRUE(dragAndDrop(*urlsOf({path})));
    const SharedState& s = t.state();
    EXPECT_EQ(main().cmbrecentfiles->currentText(), path);
    EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("1,234,567"));
    // From here on: the file is chosen but not yet read, so line count, page and search position
    // must no longer describe the previous document.
    EXPECT_EQ(s.document.totalLines, 0);
    EXPECT_EQ(s.linesPerPage, 0);
    EXPECT_EQ(s.page.firstLine(), 0);
    EXPECT_EQ(s.page.lastLine(), 0);
    EXPECT_EQ(s.page.number(), 0);
    EXPECT_EQ(s.find.lastPos, 0);
    // Nothing is added to the list during a run; no box is shown.
    EXPECT_EQ(main().cmbrecentfiles->count(), 0);
    EXPECT_TRUE(t.dialogs.shown.empty());
    EXPECT_TRUE(t.dialogs.fileAsks.empty());
}

TEST_F(MainWindowDrop, OtherDragsAreRefusedAndChangeNothing) {
    const DropFiles f(t);
    // One refused drag for its content, one for being a folder and one for holding two files, even
    // though both of those are text.
    for (const QStringList& paths :
         {QStringList{f.png}, QStringList{f.folder}, QStringList{f.txt, f.log}}) {
        SCOPED_TRACE(paths.join(' ').toStdString());
        EXPECT_FALSE(dragAndDrop(*urlsOf(paths)));
        expectUnchanged();
    }
}

TEST_F(MainWindowDrop, NoDropWhileAJobRuns) {
    const DropFiles f(t);
    t.state().jobRunning = true;
    EXPECT_FALSE(dragAndDrop(*urlsOf({f.txt})));
    expectUnchanged();
    t.state().jobRunning = false;
    // The same file is taken once the flag is cleared, which shows that the running job alone
    // caused the refusal.
    EXPECT_TRUE(dragAndDrop(*urlsOf({f.txt})));
    EXPECT_EQ(main().cmbrecentfiles->currentText(), f.txt);
}

}  // namespace
