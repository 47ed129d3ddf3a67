// Files the program writes keep what a careful editor keeps (owner, group, mode, extended
// attributes, links) and are never anything but regular files; names the user gives that are
// not regular files are refused at once, without blocking and without reading them.

#include <chrono>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "document/textfile.h"
#include "faultkit.h"
#include "platform/qt/qtuserstore.h"
#include "settings/settingsfile.h"
#include "editorfixture.h"
#include "windows/help/helpfile.h"
#include "windows/main/mainsettings.h"

using namespace std::chrono_literals;

namespace {

// Serves as both user and group id, and differs from root's 0, so a lost owner or group shows.
constexpr uid_t kNobody = 65534;
const QByteArray kOld = "old content\r\n";
const QByteArray kNew = "new content, longer than the old one\r\n";

// The returned array is a temporary that lives to the end of the full expression, so constData()
// may be passed straight to a system call but must not be kept.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Follows links to their end. The result of stat is not checked: on failure, as with a dangling
// link, the structure stays all zeros, so two failed calls compare equal.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(native(path).constData(), &st);
    return st;
}

// Looks at the name itself without following it, which is how the tests tell a kept link from one
// replaced by a regular file.
struct stat lstatOf(const QString& path) {
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st;
}

// Hidden brings in dot files, and System brings in FIFOs, devices and broken links, so a leftover
// of any of these shows. Sorting by name lets two listings be compared directly.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

using faultkit::asNobody;

class FileSafety : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the bodies may count on chown
        // and mknod being permitted.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other owners";
    }
    QString file(const QString& name, const QByteArray& bytes = kOld) {
        return t.writeFile(name, bytes);
    }
    TestApp t;
};

TEST_F(FileSafety, ASaveKeepsOwnerModeLinksAndAttributes) {
    struct Case {
        const char* name;
        std::function<QString()> make;  // the path written; the test checks it after
        // Receives the path that make returned, after the save, and asserts what this kind of file
        // must have kept.
        std::function<void(const QString&)> check;
    };
    const QString folder = t.dir.path();
    const Case cases[] = {
        {"owned by nobody, mode 640",
         [&] {
             const QString p = file("nobody.txt");
             EXPECT_EQ(::chown(native(p).constData(), kNobody, kNobody), 0);
             ::chmod(native(p).constData(), 0640);
             return p;
         },
         [](const QString& p) {
             const struct stat st = statOf(p);
             EXPECT_EQ(st.st_uid, kNobody);
             EXPECT_EQ(st.st_gid, kNobody);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
        {"set-group and set-user bits",
         [&] {
             // The mode is set after chown because Linux clears the set-user and set-group bits of
             // an executable file when its owner changes, even for root.
             const QString p = file("setid.txt");
             EXPECT_EQ(::chown(native(p).constData(), 0, kNobody), 0);
             ::chmod(native(p).constData(), 06755);
             return p;
         },
         [](const QString& p) {
             EXPECT_EQ(statOf(p).st_mode & 07777, 06755u);
             EXPECT_EQ(statOf(p).st_gid, kNobody);
         }},
        {"hard link: both names see the new text",
         [&] {
             // Replacing the file by rename would leave the other name on the old inode with the
             // old text. Same inode, two links and new text under both names together show that
             // the save wrote into the existing file.
             const QString p = file("linked.txt");
             EXPECT_EQ(::link(native(p).constData(), native(t.path("other-name.txt")).constData()),
                       0);
             return p;
         },
         [&](const QString& p) {
             EXPECT_EQ(TestApp::readFile(t.path("other-name.txt")), kNew);
             EXPECT_EQ(statOf(p).st_ino, statOf(t.path("other-name.txt")).st_ino);
             EXPECT_EQ(statOf(p).st_nlink, 2u);
         }},
        {"symbolic link stays a link to its target",
         [&] {
             // The link's target is relative, so it resolves in the link's own folder. The save
             // must change target.txt and leave the link itself in place.
             file("target.txt");
             EXPECT_EQ(::symlink("target.txt", native(t.path("link.txt")).constData()), 0);
             return t.path("link.txt");
         },
         [&](const QString& p) {
             EXPECT_TRUE(S_ISLNK(lstatOf(p).st_mode));
             EXPECT_EQ(TestApp::readFile(t.path("target.txt")), kNew);
         }},
        {"extended attribute",
         [&] {
             const QString p = file("xattr.txt");
             ::setxattr(native(p).constData(), "user.zelv", "kept", 4, 0);
             return p;
         },
         [](const QString& p) {
             char value[8] = {};
             // On success n is 4, as the value was stored without a terminator. On an error other
             // than ENOTSUP, n is -1 and QByteArray measures the zeroed buffer up to its first
             // NUL, so the comparison fails as it should.
             const ssize_t n = ::getxattr(native(p).constData(), "user.zelv", value, sizeof value);
             if (n < 0 && errno == ENOTSUP) return;  // the file system has none
             EXPECT_EQ(QByteArray(value, int(n)), "kept");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        // Listed after make, since the cases share one folder and the files of earlier cases are
        // still in it.
        const QStringList before = entries(folder);
        QString error;
        EXPECT_TRUE(writeFileSafely(path, kNew, &error)) << error.toStdString();
        EXPECT_EQ(TestApp::readFile(path), kNew);
        c.check(path);
        EXPECT_EQ(entries(folder), before);  // no temporary or backup file left
    }
}

TEST(NewFile, GetsTheModeTheCreationMaskAllows) {
    TestApp t;
    // The mask belongs to the whole process, so it is put back before any check. With 027, a file
    // created with 0666 ends up as 0666 & ~027 = 0640.
    const mode_t saved = ::umask(027);
    const QString path = t.path(QStringLiteral("new.txt"));
    EXPECT_TRUE(writeFileSafely(path, kNew, nullptr));
    ::umask(saved);
    EXPECT_EQ(TestApp::readFile(path), kNew);
    EXPECT_EQ(statOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(t.dir.path()), QStringList{"new.txt"});
}

TEST_F(FileSafety, AUserWhoCannotKeepTheOwnerOrWriteTheFolderWritesInPlace) {
    // Both modes rule out replacing the file by rename. In the sticky 01777 folder nobody may
    // create files but not rename over root's; in the 0755 folder nobody cannot create a temporary
    // at all. Only writing into the file, which has mode 0666, is left.
    struct Case {
        const char* name;
        mode_t folderMode;
    } cases[] = {
        {"root's file, writable by all, in a shared folder", 01777},
        {"writable file in a folder the user cannot write", 0755},
    };
    ::chmod(native(t.dir.path()).constData(), 0755);  // nobody may reach the folders
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four letters of the case names, "root" and "writ", name the folders, so a new
        // case needs a different beginning.
        const QString folder = t.path(QString::fromLatin1(c.name).left(4));
        QDir().mkpath(folder);
        ::chmod(native(folder).constData(), c.folderMode);
        const QString path = QDir(folder).filePath("doc.txt");
        // The absolute path is turned back into one relative to the test folder, such as
        // root/doc.txt, before it goes to writeFile.
        t.writeFile(QDir(t.dir.path()).relativeFilePath(path), kOld);
        ::chmod(native(path).constData(), 0666);
        // An unchanged inode after the save shows that the file was overwritten and not swapped
        // for a new one.
        const ino_t inode = statOf(path).st_ino;
        EXPECT_TRUE(asNobody([&] { return writeFileSafely(path, kNew, nullptr); }));
        EXPECT_EQ(TestApp::readFile(path), kNew);
        const struct stat st = statOf(path);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(entries(folder), QStringList{"doc.txt"});
    }
}

TEST_F(FileSafety, NothingButARegularFileIsEverReplaced) {
    struct Case {
        const char* name;
        std::function<QString()> make;
        LinkRule rule;
    };
    // On Linux, device 1,5 is the zero device and 1,3 the null device. The last case is refused
    // for ownership alone: the link is root's and its end is a regular file, but that file belongs
    // to nobody.
    const Case cases[] = {
        {"FIFO",
         [&] {
             ::mkfifo(native(t.path("fifo")).constData(), 0600);
             return t.path("fifo");
         },
         LinkRule::Follow},
        {"character device",
         [&] {
             ::mknod(native(t.path("zero")).constData(), S_IFCHR | 0666, makedev(1, 5));
             return t.path("zero");
         },
         LinkRule::Follow},
        {"link to a character device",
         [&] {
             ::mknod(native(t.path("null")).constData(), S_IFCHR | 0666, makedev(1, 3));
             EXPECT_EQ(::symlink("null", native(t.path("to-null")).constData()), 0);
             return t.path("to-null");
         },
         LinkRule::OwnedOnly},
        {"dangling link",
         [&] {
             // Neither the folder nor the file the link points at exists, and the save must not
             // create them, even under the rule that follows links.
             EXPECT_EQ(::symlink("nowhere/made.txt", native(t.path("dangling")).constData()), 0);
             return t.path("dangling");
         },
         LinkRule::Follow},
        {"settings link to another user's file",
         [&] {
             const QString p = file("theirs.txt");
             EXPECT_EQ(::chown(native(p).constData(), kNobody, kNobody), 0);
             EXPECT_EQ(::symlink("theirs.txt", native(t.path("to-theirs")).constData()), 0);
             return t.path("to-theirs");
         },
         LinkRule::OwnedOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const QStringList before = entries(t.dir.path());
        // Both views are recorded: the name itself must not be replaced, nor the thing it leads
        // to. For the dangling link the second is all zeros both times, so the check for "nowhere"
        // after the loop covers it.
        const struct stat was = lstatOf(path);
        const struct stat target = statOf(path);
        EXPECT_FALSE(writeFileSafely(path, kNew, nullptr, c.rule));
        const struct stat now = lstatOf(path);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(statOf(path).st_ino, target.st_ino);
        EXPECT_EQ(entries(t.dir.path()), before);
    }
    EXPECT_EQ(TestApp::readFile(t.path("theirs.txt")), kOld);
    EXPECT_FALSE(QFileInfo::exists(t.path("nowhere")));
}

// Unlike FileSafety this does not skip without root; the device cases just drop out and the FIFO
// remains. Call inputs() once per test: on a second call mknod fails because the name exists, and
// the list shrinks to the FIFO.
class NotRegularInput : public EditorFixture {
protected:
    // Each kind of thing that is not a regular file, made by the test itself.
    std::vector<std::pair<const char*, QString>> inputs() {
        ::mkfifo(native(t.path("fifo")).constData(), 0600);
        std::vector<std::pair<const char*, QString>> list{{"FIFO", t.path("fifo")}};
        if (::mknod(native(t.path("zero")).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
            list.push_back({"endless device", t.path("zero")});
            EXPECT_EQ(::symlink("zero", native(t.path("link-to-zero")).constData()), 0);
            list.push_back({"link to the endless device", t.path("link-to-zero")});
        }
        return list;
    }
};

TEST_F(NotRegularInput, EveryOpenerRefusesAtOnceWithTheLoadersMessage) {
    const struct {
        const char* name;
        std::function<void(NotRegularInput&)> open;
    } openers[] = {
        {"編集", [](NotRegularInput& f) { f.mainWindow().cmdedit_Click(); }},
        {"全ページ編集", [](NotRegularInput& f) { f.preview().cmdeditall_Click(); }},
    };
    // Each input goes through each opener with the text and dialog list set afresh, so one
    // opener's result cannot pass for the next one's.
    for (const auto& [kind, path] : inputs()) {
        for (const auto& opener : openers) {
            SCOPED_TRACE(std::string(kind) + " / " + opener.name);
            setMainPath(path);
            editor().view().setText(QStringLiteral("kept"));
            t.dialogs.shown.clear();
            const long before = faultkit::residentKb();
            {
                // Opening a FIFO for reading blocks until a writer appears, and none ever does
                // here, so an opener that skips the type check hangs until the watchdog's limit.
                faultkit::Watchdog dog(10s, "opening something that is not a regular file");
                opener.open(*this);
            }
            // Reading the endless device would grow memory without bound; a refusal before reading
            // stays under 20 MB.
            EXPECT_LT(faultkit::residentKb() - before, 20 * 1024);
            ASSERT_EQ(t.dialogs.shown.size(), 1u);
            EXPECT_EQ(t.dialogs.last().text,
                      path + QStringLiteral("は通常のファイルではないため、読み込めません。"));
            EXPECT_EQ(text(), QStringLiteral("kept"));
        }
        {
            SCOPED_TRACE(std::string(kind) + " / page hand-off and help file");
            faultkit::Watchdog dog(10s, "the page hand-off");
            state().document.loadedFile = path;
            // The size limit alone would not refuse the zero device, which readily yields 65536
            // bytes, so an empty result has to come from the check of the file type.
            EXPECT_FALSE(readRegularFileStart(path, 65536).has_value());
            EXPECT_FALSE(readHelpText(path).has_value());
        }
    }
}

TEST_F(NotRegularInput, SettingsFilesThatAreNotRegularFilesStartOnTheDefaults) {
    for (const auto& [kind, path] : inputs()) {
        SCOPED_TRACE(kind);
        const QString dat = QDir(t.programInfo.programDir()).filePath(kSettingsFileName);
        // symlink fails if the name is already taken, so whatever stands in the settings file's
        // place goes first.
        QFile::remove(dat);
        ASSERT_EQ(::symlink(native(path).constData(), native(dat).constData()), 0);
        const struct stat was = statOf(path);
        {
            faultkit::Watchdog dog(10s, "reading a settings file that is not a regular file");
            readSettingsFile(*t.app);
            // Writing follows reading because each could do harm of its own: the read could block
            // or never end, the write could replace the link or what it leads to.
            writeSettingsFile(*t.app);
        }
        EXPECT_EQ(state().settingValues[0], QStringLiteral("Ａ４縦"));
        EXPECT_TRUE(S_ISLNK(lstatOf(dat).st_mode));
        EXPECT_EQ(statOf(path).st_mode, was.st_mode);
        EXPECT_EQ(statOf(path).st_ino, was.st_ino);
        // Also clears the name after the last input, so that mkfifo below can use it.
        QFile::remove(dat);
    }
    // A FIFO in the settings file's own place.
    const QString dat = QDir(t.programInfo.programDir()).filePath(kSettingsFileName);
    ASSERT_EQ(::mkfifo(native(dat).constData(), 0600), 0);
    {
        faultkit::Watchdog dog(10s, "reading a settings file that is a FIFO");
        readSettingsFile(*t.app);
        writeSettingsFile(*t.app);
    }
    EXPECT_EQ(state().settingValues[0], QStringLiteral("Ａ４縦"));
    EXPECT_TRUE(S_ISFIFO(lstatOf(dat).st_mode));
}

TEST_F(NotRegularInput, TheUserStoreNeitherReadsNorReplacesWhatIsNotItsFile) {
    const QString config = t.path("config");
    QDir().mkpath(config + "/Zelv");
    // Set before any store is constructed, so that the stores work in the test folder. The
    // environment is shared by the whole process, hence the unset at the end.
    qputenv("XDG_CONFIG_HOME", native(config));
    const QString ini = config + "/Zelv/Zelv.ini";
    std::vector<std::pair<const char*, QString>> targets = inputs();
    t.writeFile("someone-elses.ini", "[Recent Files]\nFile1=x\n");
    // The chown decides whether the case counts: without root the file stays the running user's
    // own, which the store may use, so it is not added.
    if (::geteuid() == 0 &&
        ::chown(native(t.path("someone-elses.ini")).constData(), kNobody, kNobody) == 0)
        targets.push_back({"another user's file", t.path("someone-elses.ini")});
    targets.push_back({"dangling link", t.path("not-there.ini")});
    for (const auto& [kind, path] : targets) {
        SCOPED_TRACE(kind);
        QFile::remove(ini);
        ASSERT_EQ(::symlink(native(path).constData(), native(ini).constData()), 0);
        const struct stat was = statOf(path);
        QtUserStore store;
        {
            faultkit::Watchdog dog(10s, "the user store on something that is not its file");
            store.set("Zelv", "Recent Files", "File1", "/home/u/a.txt");
            // The value is still served by the store object that took it, although its file is
            // refused; the checks below show that nothing reached the link's end.
            EXPECT_EQ(store.get("Zelv", "Recent Files", "File1"), "/home/u/a.txt");
        }
        EXPECT_TRUE(S_ISLNK(lstatOf(ini).st_mode));
        EXPECT_EQ(statOf(path).st_mode, was.st_mode);
        EXPECT_EQ(statOf(path).st_ino, was.st_ino);
        EXPECT_FALSE(QFileInfo::exists(t.path("not-there.ini")));
    }
    EXPECT_EQ(TestApp::readFile(t.path("someone-elses.ini")), "[Recent Files]\nFile1=x\n");
    // A FIFO in the store file's own place.
    QFile::remove(ini);
    ASSERT_EQ(::mkfifo(native(ini).constData(), 0600), 0);
    {
        faultkit::Watchdog dog(10s, "the user store on a FIFO");
        QtUserStore store;
        // The values set in the loop lived only in stores that are gone by now, so a new store on
        // a FIFO finds nothing.
        EXPECT_EQ(store.get("Zelv", "Recent Files", "File1"), QString());
        store.set("Zelv", "Recent Files", "File1", "/home/u/a.txt");
    }
    EXPECT_TRUE(S_ISFIFO(lstatOf(ini).st_mode));
    // The user's own file through a link is used.
    t.writeFile("mine.ini", "");
    QFile::remove(ini);
    EXPECT_EQ(::symlink(native(t.path("mine.ini")).constData(), native(ini).constData()), 0);
    {
        // There is no save() call here, so the file is read only after the block has destroyed the
        // store. File2 is set and removed within the same store, so its c.txt must not appear in
        // the file.
        QtUserStore store;
        store.set("Zelv", "Recent Files", "File1", "/home/u/b.txt");
        store.set("Zelv", "Recent Files", "File2", "/home/u/c.txt");
        store.remove("Zelv", "Recent Files", "File2");
        EXPECT_EQ(store.keys("Zelv", "Recent Files"), QStringList{"File1"});
    }
    EXPECT_TRUE(TestApp::readFile(t.path("mine.ini")).contains("b.txt"));
    EXPECT_FALSE(TestApp::readFile(t.path("mine.ini")).contains("c.txt"));
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
