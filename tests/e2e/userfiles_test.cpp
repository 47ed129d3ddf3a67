// The files of an ordinary user on the real program: write-protected files are refused, a link
// another user planted beside the settings is never written through, the per-user store keeps
// what its file is, an interrupted save is named at the next start, long names save, and the
// recent list keeps its twenty places without hanging on stale keys.

#include <algorithm>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "e2efixture.h"

namespace {

constexpr uid_t kUser = 65534;  // nobody: the ordinary user running the program
constexpr gid_t kUserGroup = 65534;
constexpr uid_t kOtherUser = 4242;  // another user of the machine

void own(const QString& path, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(native(path).constData(), uid, gid), 0) << path.toStdString();
}

class UserFiles : public E2ETest {
protected:
    void SetUp() override {
        E2ETest::SetUp();
        if (IsSkipped()) return;
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    }

    void typeAtStart(const QString& text) {
        clickControl(title::kEditor, Form::Editor, "rchtext");
        key("ctrl+Home");
        type(text);
    }
    QByteArray settled(const QString& file, const QByteArray& expected) {
        for (int i = 0; i < 50 && readFile(file) != expected; ++i) QThread::msleep(40);
        return readFile(file);
    }
    void end() {
        clickControl(title::kMain, Form::Main, "cmdend");
        ASSERT_TRUE(waitZelvExit(20000)) << "終了 did not end the program";
    }
    QString storeFolder() const { return home() + QStringLiteral("/.config/Zelv"); }
};

// An ordinary user's write-protected file (0444): 保存 over it says it could not be saved and
// leaves the file as it was (bytes, inode, mode); the text stays and saves to another name.
TEST_F(UserFiles, AWriteProtectedFileIsNotReplaced) {
    runAsUser(kUser, kUserGroup);
    const QByteArray before = sjis(QStringLiteral("読み取り専用\r\n"));
    const QString file = home() + QStringLiteral("/ro.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    own(file, kUser, kUserGroup);
    ASSERT_EQ(::chmod(native(file).constData(), 0444), 0);
    const ino_t inode = statOf(file).st_ino;

    startZelv();
    openInEditor(file);
    typeAtStart(QStringLiteral("X"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "Return");
    answer(title::kOverwrite, "Return");
    ASSERT_TRUE(waitZelvWindows(2)) << "the save of a write-protected file said nothing";
    key("Return");
    ASSERT_TRUE(waitZelvWindows(1));
    EXPECT_EQ(shown(readFile(file)), shown(before));
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);

    const QString other = home() + QStringLiteral("/copy.txt");
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    ASSERT_TRUE(activate(title::kSave).size());
    key("ctrl+a");
    type(other);
    key("Return");
    ASSERT_TRUE(waitWindowGone(title::kSave));
    EXPECT_EQ(shown(settled(other, "X" + before)), shown("X" + before));
}

// A shared program folder (1777): another user planted Zelv.dat as a link to this user's notes.
// 終了 leaves the notes and the link as they were.
TEST_F(UserFiles, ALinkAnotherUserPlantedBesideTheSettingsIsNotWrittenThrough) {
    runAsUser(kUser, kUserGroup);
    ASSERT_EQ(::chown(native(programDir()).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(native(programDir()).constData(), 01777), 0);
    const QByteArray notes = "my notes\r\n";
    const QString target = home() + QStringLiteral("/notes.txt");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(notes);
    }
    own(target, kUser, kUserGroup);
    const QString dat = programDir() + QStringLiteral("/Zelv.dat");
    ASSERT_EQ(::symlink(native(target).constData(), native(dat).constData()), 0);
    own(dat, kOtherUser, kOtherUser);

    startZelv();
    end();
    EXPECT_EQ(shown(readFile(target)), shown(notes));
    EXPECT_TRUE(S_ISLNK(statOf(dat, false).st_mode));
    EXPECT_EQ(statOf(dat, false).st_uid, kOtherUser);
}

// Zelv.ini as root (under sudo -E, the user's own store): another user's file keeps its owner
// and mode, a read-only one its mode, a hard-linked one its links, and its extended attribute.
TEST_F(UserFiles, ThePerUserStoreKeepsWhatItsFileIs) {
    const QString ini = userStoreFile();
    const QString second = path(QStringLiteral("store-link.ini"));
    const QByteArray stored = "[Other]\nkept=yes\n";
    const struct {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool link;
        bool attribute;
    } cases[] = {
        {"another user's, 0640", kUser, 0640, false, false},
        {"read-only 0444", 0, 0444, false, false},
        {"hard-linked", 0, 0644, true, false},
        {"with a user attribute", 0, 0644, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(storeFolder());
        QFile::remove(ini);
        QFile::remove(second);
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(stored);
        }
        own(ini, c.owner, c.owner);
        ASSERT_EQ(::chmod(native(ini).constData(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(::link(native(ini).constData(), native(second).constData()), 0);
        }
        if (c.attribute &&
            ::setxattr(native(ini).constData(), "user.zelv-test", "kept", 4, 0) != 0) {
            ADD_FAILURE() << "the file system takes no user attribute";
            continue;
        }
        const ino_t inode = statOf(ini).st_ino;
        startZelv();
        typeIntoFileBox(path(QStringLiteral("recorded.txt")));
        end();
        const struct stat st = statOf(ini);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (c.mode == 0444) {
            // Root may write a read-only file; the store is not made writable for everyone else.
            EXPECT_TRUE(readFile(ini).contains("recorded.txt"));
        }
        if (c.link) {
            EXPECT_EQ(st.st_nlink, 2u);
            EXPECT_EQ(st.st_ino, inode);
            EXPECT_TRUE(readFile(second).contains("recorded.txt"));
        }
        if (c.attribute) {
            char value[16] = {};
            EXPECT_EQ(::getxattr(native(ini).constData(), "user.zelv-test", value, sizeof value),
                      4);
            EXPECT_STREQ(value, "kept");
        }
        EXPECT_TRUE(readFile(ini).contains("kept=yes"));
    }
}

// What a save killed on its way left, as the next start finds it: the backup of an in-place save
// is named to the user and stays; the temporary file of a rename save goes.
TEST_F(UserFiles, WhatAnInterruptedSaveLeftIsNamedOrRemovedAtTheNextStart) {
    runAsUser(kUser, kUserGroup);
    const QString file = home() + QStringLiteral("/big.txt");
    const QString backup = home() + QStringLiteral("/.zelv-bak.Ab12Cd");
    const QString temporary = home() + QStringLiteral("/.zelv-tmp.Ef34Gh");
    const QByteArray old = "the old content\r\n";
    const QString saving = storeFolder() + QStringLiteral("/saving");
    QDir().mkpath(saving);
    for (const QString& p : {file, backup, temporary}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p == temporary ? "half of a new text" : old.constData());
    }
    // Records of a process that has ended (no process has id 1 as a user program).
    auto record = [&](const char* name, const QByteArray& lines) {
        QFile f(saving + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines);
    };
    record("999999999.1", "backup\n" + native(backup) + "\n" + native(file) + "\n");
    record("999999999.2", "temporary\n" + native(temporary) + "\n" + native(file) + "\n");
    for (const QString& p : {home() + "/.config", storeFolder(), saving, file, backup, temporary,
                             saving + "/999999999.1", saving + "/999999999.2"})
        own(p, kUser, kUserGroup);

    startZelv({}, QString());
    ASSERT_TRUE(waitZelvWindows(2, 15000)) << "nothing was said about the backup";
    EXPECT_EQ(shown(readFile(backup)), shown(old));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    key("Return");
    ASSERT_TRUE(waitWindow(title::kMain));
    EXPECT_EQ(shown(readFile(backup)), shown(old)) << "the backup was removed";
    EXPECT_TRUE(QDir(saving).entryList(QDir::Files).isEmpty());
    end();

    // Said once: the next start is quiet.
    startZelv();
    EXPECT_FALSE(waitZelvWindows(2, 1500));
}

// A name of 254 bytes (the longest most file systems hold is 255) is saved over itself.
TEST_F(UserFiles, ALongNameIsSaved) {
    runAsUser(kUser, kUserGroup);
    const QString file = home() + QLatin1Char('/') + QString(250, QLatin1Char('a')) + ".txt";
    const QByteArray before = "long name\r\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        f.write(before);
    }
    own(file, kUser, kUserGroup);
    const QString startDialog = QStringLiteral("下記テキストの処理を選択して下さい。");
    startZelv({file}, startDialog);
    clickControl(startDialog, Form::StartOption, "cmdstartedit");
    ASSERT_TRUE(waitWindow(title::kEditor));
    typeAtStart(QStringLiteral("X"));
    clickControl(title::kEditor, Form::Editor, "cmdsave");
    answer(title::kSave, "Return");
    answer(title::kOverwrite, "Return");
    EXPECT_EQ(shown(settled(file, "X" + before)), shown("X" + before));
    EXPECT_EQ(QDir(home()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A store with all twenty places and 10,000 stale RecentFile keys: the first 編集 and 終了 end
// promptly, the stale keys are gone, and the file chosen from the list comes first with the
// other nineteen after it.
TEST_F(UserFiles, TheRecentListKeepsTwentyAndStaleKeysGoAtOnce) {
    QStringList files;
    QByteArray store = "[Recent%20Files]\n";
    for (int place = 1; place <= 20; ++place) {
        files << writeFile(QStringLiteral("recent%1.txt").arg(place), "text\r\n");
        store += "RecentFile" + QByteArray::number(place) + "=" + native(files.last()) + "\n";
    }
    for (int stale = 21; stale < 10021; ++stale)
        store += "RecentFile" + QByteArray::number(stale) + "=/gone/" + QByteArray::number(stale) +
                 ".txt\n";
    QDir().mkpath(storeFolder());
    {
        QFile f(userStoreFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(store);
    }
    startZelv();
    openInEditor(files[4]);
    clickControl(title::kEditor, Form::Editor, "cmdclose");
    ASSERT_TRUE(waitWindowGone(title::kEditor));
    end();

    const QByteArray after = readFile(userStoreFile());
    EXPECT_FALSE(after.contains("RecentFile21=")) << "stale keys were kept";
    const QStringList order = {files[4], files[0], files[1], files[2], files[3]};
    for (int place = 1; place <= 20; ++place) {
        const QString expected = place <= 5 ? order[place - 1] : files[place - 1];
        EXPECT_TRUE(after.contains("RecentFile" + QByteArray::number(place) + "=" +
                                   native(expected) + "\n"))
            << "place " << place;
    }
}

}  // namespace
