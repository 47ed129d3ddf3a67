// The editor's save onto a file system that is full and into folders that cannot be written:
// the user is told, the old file stays as it was and the editor keeps its text.

#include <functional>
#include <memory>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "faultkit.h"
#include "editorfixture.h"

namespace {

const QString kFailed = QStringLiteral("に保存できませんでした。");
const QByteArray kOld = "old content\r\n";

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class SaveFaults : public EditorFixture {
protected:
    // A typed text larger than the small file system (about 200 kB in Shift-JIS).
    static QString bigText() {
        QString text;
        for (int i = 0; i < 4000; ++i)
            text += QStringLiteral("保存できない行 %1 abcdefghijklmnopqrstuvwxyz\r\n").arg(i);
        return text;
    }

    // Saves the editor's text to `target` and checks what the user sees and what is kept.
    void expectSaveRefused(const QString& target, const QString& folder) {
        const QString typed = text();
        const QString caption = editor().windowTitle();
        const QStringList before = entries(folder);
        t.dialogs.shown.clear();
        t.dialogs.chooseFile(target);
        t.dialogs.answer(MsgResult::Ok);  // the overwrite question
        editor().cmdsave_Click();
        ASSERT_FALSE(t.dialogs.shown.empty());
        EXPECT_TRUE(t.dialogs.last().text.startsWith(target + kFailed))
            << t.dialogs.last().text.toStdString();
        EXPECT_EQ(t.dialogs.last().buttons, MsgButtons::Ok);
        EXPECT_EQ(TestApp::readFile(target), kOld);
        EXPECT_EQ(entries(folder), before);  // no temporary file left behind
        EXPECT_EQ(text(), typed);
        EXPECT_EQ(editor().windowTitle(), caption);
    }
};

TEST_F(SaveFaults, FullFileSystem) {
    faultkit::ScopedTmpfs small(t.path(QStringLiteral("small")), "64k");
    if (!small.unavailable().isEmpty()) GTEST_SKIP() << small.unavailable().toStdString();
    const QString target = small.filePath(QStringLiteral("doc.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    openPage();
    editor().view().setText(bigText());
    expectSaveRefused(target, small.path());

    // A text that would fit is refused too once the rest of the room is taken.
    {
        QFile filler(small.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    typeText(editor(), QStringLiteral("short text\r\n").repeated(200));
    expectSaveRefused(target, small.path());

    // The close question answered はい runs the same save: the editor stays open with its text.
    t.dialogs.shown.clear();
    t.dialogs.answer(MsgResult::Yes);  // keep the changes
    t.dialogs.chooseFile(target);
    t.dialogs.answer(MsgResult::Ok);  // overwrite
    const QString typed = text();
    editor().cmdclose_Click();
    ASSERT_TRUE(t.app->windows.hasEdit());
    EXPECT_EQ(text(), typed);
    EXPECT_TRUE(t.dialogs.last().text.startsWith(target + kFailed));
    EXPECT_EQ(TestApp::readFile(target), kOld);
}

TEST_F(SaveFaults, DevFullIsNotWrittenOver) {
    openPage();
    const QString typed = text();
    t.dialogs.chooseFile(QStringLiteral("/dev/full"));
    t.dialogs.answer(MsgResult::Ok);
    editor().cmdsave_Click();
    EXPECT_TRUE(t.dialogs.last().text.startsWith(QStringLiteral("/dev/full") + kFailed));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(text(), typed);
}

TEST_F(SaveFaults, FolderThatCannotBeWritten) {
    openPage();
    editor().view().setText(QStringLiteral("新しい本文\r\n"));

    // A read-only file system.
    {
        faultkit::ScopedTmpfs ro(t.path(QStringLiteral("ro")), "64k");
        if (!ro.unavailable().isEmpty()) GTEST_SKIP() << ro.unavailable().toStdString();
        const QString target = ro.filePath(QStringLiteral("doc.txt"));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kOld);
        }
        ASSERT_TRUE(ro.makeReadOnly());
        SCOPED_TRACE("read-only file system");
        expectSaveRefused(target, ro.path());
    }

    // A folder without write permission, for a user without root's rights over it.
    const QString folder = t.path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("doc.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray nativeTarget = QFile::encodeName(target);
    ASSERT_EQ(::chmod(nativeFolder.constData(), 0555), 0);
    {
        faultkit::NoPermissionOverride asUser;
        if (!asUser.holds()) GTEST_SKIP() << "cannot give up root's file rights";
        // A file the user may not write either: nothing to be done.
        ASSERT_EQ(::chmod(nativeTarget.constData(), 0444), 0);
        {
            SCOPED_TRACE("folder mode 555, file mode 444");
            expectSaveRefused(target, folder);
        }
        // A file the user may write is written in place: no temporary file is needed beside it.
        ASSERT_EQ(::chmod(nativeTarget.constData(), 0644), 0);
        struct stat before {};
        ASSERT_EQ(::stat(nativeTarget.constData(), &before), 0);
        const QStringList entriesBefore = entries(folder);
        t.dialogs.shown.clear();
        t.dialogs.chooseFile(target);
        t.dialogs.answer(MsgResult::Ok);  // the overwrite question
        editor().cmdsave_Click();
        EXPECT_EQ(TestApp::readFile(target), TestApp::sjis(text()));
        struct stat after {};
        ASSERT_EQ(::stat(nativeTarget.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(entries(folder), entriesBefore);
    }
    ::chmod(nativeFolder.constData(), 0755);
}

}  // namespace
