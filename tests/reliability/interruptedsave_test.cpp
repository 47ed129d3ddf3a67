// Saves that may not happen and saves cut short: the settings' link rule (who owns the link,
// who owns its end, whatever the folder), write-protected files, a save killed at any moment,
// and the per-user store written once for many changes.

#include <chrono>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "document/textfile.h"
#include "faultkit.h"
#include "platform/qt/qtuserstore.h"
#include "testapp.h"

namespace {

constexpr uid_t kNobody = 65534;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

void writeTo(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct stat lstatOf(const QString& path) {
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st;
}

using faultkit::asNobody;

class AsRoot : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other owners";
        ::chmod(native(t.dir.path()).constData(), 0755);
    }
    TestApp t;
};

// A link beside the settings is followed, for reading and for writing, only when the link and
// the regular file it ends at are both the running user's; the folder's mode changes nothing.
TEST_F(AsRoot, TheSettingsLinkRuleTable) {
    const QByteArray old = "somebody's text\r\n";
    const QByteArray settings = "Ａ４縦\r\n";
    int n = 0;
    for (const uid_t linkOwner : {uid_t(0), kNobody})
        for (const uid_t targetOwner : {uid_t(0), kNobody})
            for (const mode_t folderMode : {mode_t(0755), mode_t(01777)}) {
                const bool follows = linkOwner == 0 && targetOwner == 0;
                SCOPED_TRACE(testing::Message()
                             << "link " << linkOwner << ", target " << targetOwner << ", folder "
                             << std::oct << folderMode);
                const QString folder = t.path(QStringLiteral("case%1").arg(++n));
                QDir().mkpath(folder);
                ASSERT_EQ(::chmod(native(folder).constData(), folderMode), 0);
                const QString target = t.writeFile(QStringLiteral("target%1.txt").arg(n), old);
                ASSERT_EQ(::chown(native(target).constData(), targetOwner, targetOwner), 0);
                const QString link = folder + QStringLiteral("/Zelv.dat");
                ASSERT_EQ(::symlink(native(target).constData(), native(link).constData()), 0);
                ASSERT_EQ(::lchown(native(link).constData(), linkOwner, linkOwner), 0);

                ReadRefusal refusal = ReadRefusal::None;
                const std::optional<FileBytes> read =
                    readRegularFile(link, 4096, nullptr, &refusal, LinkRule::OwnedOnly);
                EXPECT_EQ(read.has_value(), follows);
                if (!follows) {
                    EXPECT_EQ(refusal, ReadRefusal::NotRegular);
                }
                QString error;
                EXPECT_EQ(writeFileSafely(link, settings, &error, LinkRule::OwnedOnly), follows);
                EXPECT_EQ(TestApp::readFile(target), follows ? settings : old);
                EXPECT_TRUE(S_ISLNK(lstatOf(link).st_mode));
                EXPECT_EQ(lstatOf(target).st_uid, targetOwner);
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                          QStringList{"Zelv.dat"});
            }
}

// A write-protected file of an ordinary user is refused with a reason, in a folder they may
// write as in a shared one; root may write it, and the mode stays.
TEST_F(AsRoot, AWriteProtectedFileIsRefused) {
    const QByteArray old = "protected\r\n";
    for (const mode_t folderMode : {mode_t(0755), mode_t(01777)}) {
        SCOPED_TRACE(folderMode);
        const QString folder = t.path(QStringLiteral("f%1").arg(folderMode));
        QDir().mkpath(folder);
        ASSERT_EQ(::chown(native(folder).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(native(folder).constData(), folderMode), 0);
        const QString file = folder + QStringLiteral("/ro.txt");
        t.writeFile(QDir(t.dir.path()).relativeFilePath(file), old);
        ASSERT_EQ(::chown(native(file).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(native(file).constData(), 0444), 0);
        const ino_t inode = lstatOf(file).st_ino;
        EXPECT_FALSE(asNobody([&] {
            QString error;
            return writeFileSafely(file, "new\r\n", &error) || error.isEmpty();
        }));
        EXPECT_EQ(TestApp::readFile(file), old);
        EXPECT_EQ(lstatOf(file).st_ino, inode);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"ro.txt"});

        EXPECT_TRUE(writeFileSafely(file, "root's\r\n", nullptr));
        EXPECT_EQ(lstatOf(file).st_mode & 07777, 0444u);
    }
}

// A file saved in place (hard-linked) and one saved by rename, the saving process killed at
// moments spread over the save: each name holds the old or the new content in full, or the
// record of the save names a backup that holds the old content in full; nothing of the old is
// ever lost. The next look takes the records, leaves the backup and removes a stray temporary.
TEST(InterruptedSave, AKilledSaveLeavesOldOrNewOrTheBackup) {
    QByteArray old, fresh;
    for (int i = 0; i < 200000; ++i) old += "old line " + QByteArray::number(i) + "\r\n";
    fresh = old.mid(old.indexOf('\n') + 1);  // the first line deleted
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "in place" : "by rename");
        TestApp t;
        const QString file = t.writeFile("big.txt", old);
        const QString second = t.path("second.txt");
        if (linked) {
            ASSERT_EQ(::link(native(file).constData(), native(second).constData()), 0);
        }
        const QString records = t.path("records");
        std::mt19937 random(29);
        int cut = 0;
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE(round);
            const pid_t child = ::fork();
            if (child == 0)
                ::_exit(writeFileSafely(file, fresh, nullptr, LinkRule::Follow, records));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const QByteArray now = TestApp::readFile(file);
            if (linked) {
                EXPECT_EQ(TestApp::readFile(second), now);
            }
            const std::vector<UnfinishedSave> left = takeUnfinishedSaves(records);
            if (now != old && now != fresh) {
                ++cut;
                ASSERT_EQ(left.size(), 1u) << "the old content is gone and nothing names it";
                EXPECT_EQ(left[0].target, file);
                EXPECT_EQ(TestApp::readFile(left[0].backup), old);
            }
            for (const UnfinishedSave& l : left) {
                EXPECT_TRUE(QFile::exists(l.backup)) << "the backup was removed";
                QFile::remove(l.backup);
            }
            EXPECT_TRUE(QDir(records).entryList(QDir::Files | QDir::Hidden).isEmpty());
            EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                      linked ? 2 : 1)
                << "a stray file is left";
            // Back to the old content for the next round.
            ASSERT_TRUE(writeFileSafely(file, old, nullptr));
        }
        if (linked) RecordProperty("in-place saves cut short", cut);
        EXPECT_TRUE(linked || cut == 0) << "a rename save left a partial file";
    }
}

// The temporary file of a rename save whose process was killed goes at the next look; one of a
// process that still runs stays.
TEST(InterruptedSave, AStrayTemporaryFileGoesAtTheNextStart) {
    TestApp t;
    const QString records = t.path("records");
    QDir().mkpath(records);
    const QString temporary = t.writeFile(".zelv-tmp.AbCdEf", "half");
    const QString running = t.writeFile(".zelv-tmp.GhIjKl", "in use");
    const QString other = t.writeFile("not-a-temporary.txt", "keep");
    auto record = [&](const QString& name, const QString& aside) {
        writeTo(records + QLatin1Char('/') + name,
                "temporary\n" + native(aside) + "\n" + native(t.path("x.txt")) + "\n");
    };
    record(QStringLiteral("999999999.a1"), temporary);
    record(QStringLiteral("999999999.a2"), other);
    record(QString::number(::getpid()) + QStringLiteral(".a3"), running);
    EXPECT_TRUE(takeUnfinishedSaves(records).empty());
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_TRUE(QFile::exists(other)) << "a record named a file a save never makes";
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_EQ(QDir(records).entryList(QDir::Files),
              QStringList{QString::number(::getpid()) + QStringLiteral(".a3")});
}

// Thousands of changes, removals among them, reach the store's file in one write.
TEST(UserStoreWrite, ManyChangesAreOneWrite) {
    TestApp t;
    qputenv("XDG_CONFIG_HOME", native(t.path("config")));
    int writes = 0;
    {
        QtUserStore store([&](const QString& path, const QByteArray& bytes) {
            ++writes;
            return writeFileSafely(path, bytes, nullptr, LinkRule::OwnedOnly);
        });
        for (int n = 1; n <= 10000; ++n)
            store.set("Zelv", "Recent Files", QStringLiteral("RecentFile%1").arg(n), "/x");
        store.save();
        for (int n = 21; n <= 10000; ++n)
            store.remove("Zelv", "Recent Files", QStringLiteral("RecentFile%1").arg(n));
        store.save();
        store.save();  // nothing changed since
        EXPECT_EQ(store.keys("Zelv", "Recent Files").size(), 20);
    }
    EXPECT_EQ(writes, 2);
    const QByteArray written = TestApp::readFile(t.path("config/Zelv/Zelv.ini"));
    EXPECT_TRUE(written.contains("RecentFile20=/x"));
    EXPECT_FALSE(written.contains("RecentFile21="));
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
