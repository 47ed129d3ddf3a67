// Start-up and the settings rewrite over a Zelv.dat that cannot be written, cannot be read or
// holds garbage, and over a per-user store file that is unreadable or corrupt.

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/storedstate.h"
#include "document/textfile.h"
#include "faultkit.h"
#include "platform/cp932.h"
#include "platform/qt/qtuserstore.h"
#include "settings/settingsfile.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

namespace {

using namespace std::chrono_literals;

// One comment line and four values in reading order: paper, left margin, adjustment, font. All
// four differ from what the tests below expect without a file (Ａ４縦, 10, 0 and optgo), so a run
// that fell back to the defaults cannot pass for one that read the file.
const QByteArray kOwnSettings =
    TestApp::sjis(QStringLiteral("# own comment\r\nＢ５横\r\n15\r\n+2\r\nＭＳ 明朝\r\n"));

// Hidden entries are listed too, so a temporary file left behind by a rewrite shows up even under
// a dot name. Sorting by name makes the result comparable with a fixed list.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Nothing is started by the fixture itself: a test first puts the file or folder in its faulty
// state, and sets programInfo.dir if it moves the program folder, then calls startUp(), since
// Form_Load() is what reads the settings.
class SettingsFaults : public testing::Test {
protected:
    frmzelv& main() { return t.app->windows.zelv(); }

    void startUp() {
        faultkit::Watchdog dog(30s, "start-up");
        main().Form_Load();
    }

    // The controls as a rewrite will take them: changed from what was read.
    void changeControls() {
        // Paper and margin differ from kOwnSettings and from the defaults alike, so a rewrite that
        // got through would change the bytes in either case. The adjustment and font set here
        // equal the defaults.
        main().cmbtype->setEditText(QStringLiteral("Ａ３横"));
        main().txtleftmage->setText(QStringLiteral("20"));
        main().cmbpage->setEditText(QStringLiteral("0"));
        main().optgo->setChecked(true);
    }

    // The texts are UTF-8 literals. The font is given as the radio button that must be checked:
    // optmin goes with ＭＳ 明朝, optgo with ＭＳ ゴシック.
    void expectValues(const char* paper, const char* margin, const char* adjust,
                      QRadioButton* font) {
        EXPECT_EQ(main().cmbtype->currentText(), QString::fromUtf8(paper));
        EXPECT_EQ(main().txtleftmage->text(), QString::fromUtf8(margin));
        EXPECT_EQ(main().cmbpage->currentText(), QString::fromUtf8(adjust));
        EXPECT_TRUE(font->isChecked());
    }

    TestApp t;
};

TEST_F(SettingsFaults, ReadOnlyFileIsReadAndNeverReplaced) {
    const QString file = t.writeFile(kSettingsFileName, kOwnSettings);
    // Only the file loses its write permission; the folder stays writable. Writing a new file and
    // renaming it over the old one would therefore still succeed, which is why bytes, mode and
    // folder entries are all checked after the rewrite.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    startUp();
    EXPECT_TRUE(main().isVisible());
    expectValues("Ｂ５横", "15", "+2", main().optmin);
    changeControls();
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(file), kOwnSettings);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits with setuid,
    // setgid and sticky. A replacement file would most likely show a different mode here.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(folderEntries(t.dir.path()), QStringList{kSettingsFileName});
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(SettingsFaults, ReadOnlyFolder) {
    // Unlike a folder mode, a read-only mount also stops a process running as root, so the test
    // does not depend on the user it runs under. Where no mount can be made the test is skipped.
    faultkit::ScopedTmpfs ro(t.path(QStringLiteral("program")), "64k");
    if (!ro.unavailable().isEmpty()) GTEST_SKIP() << ro.unavailable().toStdString();
    t.programInfo.dir = ro.path();

    // With its file: read as it stands, kept as it stands.
    {
        // The file has to be written while the mount still accepts it. The end of the block closes
        // the QFile and so flushes its buffer before makeReadOnly().
        QFile f(ro.filePath(kSettingsFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOwnSettings);
    }
    ASSERT_TRUE(ro.makeReadOnly());
    startUp();
    expectValues("Ｂ５横", "15", "+2", main().optmin);
    changeControls();
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(ro.filePath(kSettingsFileName)), kOwnSettings);
    EXPECT_EQ(folderEntries(ro.path()), QStringList{kSettingsFileName});
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(SettingsFaults, FullFileSystemKeepsTheOldFile) {
    faultkit::ScopedTmpfs small(t.path(QStringLiteral("program")), "64k");
    if (!small.unavailable().isEmpty()) GTEST_SKIP() << small.unavailable().toStdString();
    t.programInfo.dir = small.path();
    const QString file = small.filePath(kSettingsFileName);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOwnSettings);
    }
    // Start-up comes before the disk is filled, so the values are read under normal conditions and
    // only the rewrite meets the full file system.
    startUp();
    {
        QFile filler(small.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // QFile buffers its writes, so a full disk may show only at the flush; both results are
        // tested. At most sixteen blocks of 4096 bytes fit in 64k, so the loop ends soon.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    changeControls();
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(file), kOwnSettings);
    // The sort is case-sensitive, which puts the capital "Z" of the settings file before "filler".
    // A third entry would be a partly written file left over from the failed rewrite.
    EXPECT_EQ(folderEntries(small.path()),
              (QStringList{kSettingsFileName, QStringLiteral("filler")}));
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(SettingsFaults, FolderWhereNothingCanBeCreatedStartsOnTheDefaults) {
    faultkit::ScopedTmpfs ro(t.path(QStringLiteral("program")), "64k");
    // A regular file used as a folder makes every path below it invalid, whatever rights the
    // process has, so this case needs no mount.
    const QString plain = t.writeFile(QStringLiteral("plain"), "not a folder");
    struct Case {
        const char* name;
        QString dir;
    };
    // The list is built at run time because the second case needs a mount. If that fails,
    // ADD_FAILURE marks the test as failed but the loop still runs the first case.
    std::vector<Case> cases{{"a path through a regular file", plain + QStringLiteral("/sub")}};
    if (ro.unavailable().isEmpty() && ro.makeReadOnly())
        cases.push_back({"an empty read-only file system", ro.path()});
    else
        ADD_FAILURE() << "no read-only file system: " << ro.unavailable().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own application; the fixture's t only supplies the folder, so no
        // state carries over from one start-up to the next.
        TestApp run;
        run.programInfo.dir = c.dir;
        {
            faultkit::Watchdog dog(30s, "start-up");
            run.app->windows.zelv().Form_Load();
        }
        frmzelv& m = run.app->windows.zelv();
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.cmbtype->currentText(), QStringLiteral("Ａ４縦"));
        EXPECT_EQ(m.txtleftmage->text(), QStringLiteral("10"));
        EXPECT_EQ(m.cmbpage->currentText(), QStringLiteral("0"));
        EXPECT_TRUE(m.optgo->isChecked());
        // With no file to take comments from, the state still holds a default comment line, not an
        // empty one.
        EXPECT_EQ(run.state().settingComments[0],
                  QStringLiteral("################################################"));
        writeSettingsFile(*run.app);
        EXPECT_FALSE(QFileInfo::exists(QDir(c.dir).filePath(kSettingsFileName)));
        EXPECT_TRUE(run.dialogs.shown.empty());
    }
    EXPECT_EQ(TestApp::readFile(plain), QByteArray("not a folder"));
}

TEST_F(SettingsFaults, DirectoryInPlaceOfTheFile) {
    const QString file = t.path(kSettingsFileName);
    // The entry inside makes the folder non-empty, so a plain rmdir cannot clear it out of the
    // way, and its survival is checked after the rewrite.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
    startUp();
    EXPECT_TRUE(main().isVisible());
    expectValues("Ａ４縦", "10", "0", main().optgo);
    changeControls();
    writeSettingsFile(*t.app);
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_EQ(folderEntries(file), QStringList{QStringLiteral("inside")});
    EXPECT_EQ(folderEntries(t.dir.path()), QStringList{kSettingsFileName});
    EXPECT_TRUE(t.dialogs.shown.empty());
}

// The value and comment lines of a file as the reading rule takes them, as bytes: a line ends
// at CR LF, CR or LF, "#" first makes a comment, the rest are values in order.
struct RawLines {
    QList<QByteArray> values;
    QList<QByteArray> comments;
};
// Empty lines count as empty values: "#c\r\n15\n\n7" gives the comment "#c" and the values "15",
// "" and "7". Empty input gives no lines at all.
RawLines rawLines(const QByteArray& bytes) {
    RawLines lines;
    qsizetype start = 0;
    // The index runs one past the last byte so that a final line without a line end is still
    // taken.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n';
        if (!end) continue;
        // Nothing follows the last line end, so no extra empty value is added: "15\r\n" is one
        // line, not two.
        if (i == bytes.size() && start == i) break;
        const QByteArray line = bytes.mid(start, i - start);
        (line.startsWith('#') ? lines.comments : lines.values) << line;
        if (i < bytes.size() && bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

TEST_F(SettingsFaults, ThreeMegabytesOfGarbage) {
    // The fixed seed gives the same bytes on every run, so the conditions below on the garbage
    // hold every time or not at all.
    std::mt19937 random(20261220);
    QByteArray garbage(3 * 1024 * 1024, Qt::Uninitialized);
    for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
    const QString file = t.writeFile(kSettingsFileName, garbage);

    startUp();
    EXPECT_TRUE(main().isVisible());
    const RawLines lines = rawLines(garbage);
    // Two of the 256 byte values end a line, so a line averages about 128 bytes and 3 MB hold some
    // 24,000 lines. About one in 256 starts with "#", which makes roughly a hundred comments. The
    // loop and front() below rely on these minimums.
    ASSERT_GE(lines.values.size(), 4);
    ASSERT_GE(lines.comments.size(), 1);
    // Encoding the decoded value again must return the file's own bytes, including those that form
    // no valid character.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(encodeLineCarrying(t.state().settingValues[i], TextEncoding::Cp932),
                  lines.values[i])
            << "value " << i;
    // Garbage in the font value selects the third button, not optgo, which is the default when
    // there is no file.
    EXPECT_TRUE(main().optizon->isChecked());
    EXPECT_EQ(TestApp::readFile(file), garbage);  // start-up reads; it does not rewrite
    // Unused places in the list are empty and are passed over; a filled one must be a comment
    // line.
    for (const QString& comment : t.state().settingComments)
        if (!comment.isEmpty()) {
            EXPECT_TRUE(comment.startsWith(QLatin1Char('#')));
        }

    // The rewrite keeps at most the 101 comment lines it read, byte for byte, then four values.
    changeControls();
    writeSettingsFile(*t.app);
    const QByteArray written = TestApp::readFile(file);
    EXPECT_LT(written.size(), garbage.size());
    EXPECT_TRUE(
        written.endsWith(TestApp::sjis(QStringLiteral("Ａ３横\r\n20\r\n0\r\nＭＳ ゴシック\r\n"))));
    // The first comment ends in CR LF in the new file, whichever of the three line ends it had in
    // the garbage.
    EXPECT_TRUE(written.startsWith(lines.comments.front() + "\r\n"));
}

TEST_F(SettingsFaults, TenMegabytesStartOnTheDefaultsAndAreNotRead) {
    // One line without an end. Had it been read, the paper value would be made of "x" and not Ａ４縦.
    // With the test above this places the size limit between 3 MB, which is read, and 10 MB, which
    // is not.
    const QByteArray huge(10 * 1024 * 1024, 'x');
    const QString file = t.writeFile(kSettingsFileName, huge);
    startUp();
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(t.state().settingValues[0], QStringLiteral("Ａ４縦"));
    EXPECT_EQ(TestApp::readFile(file), huge);
}

// The per-user store on its real backend, in a configuration folder of the test's own.
class UserStoreFaults : public testing::Test {
protected:
    UserStoreFaults() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // QSettings takes the folder from the environment once per process; this test's folder
        // is set for it explicitly as well.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        // The tests write the store file directly with QFile, which does not create missing
        // folders.
        QDir(config.path()).mkpath(QStringLiteral("Zelv"));
    }
    ~UserStoreFaults() override { qunsetenv("XDG_CONFIG_HOME"); }

    // QSettings keeps an INI file for the user scope at organization/application.ini below the
    // configured folder. The path must match that rule, or the tests would damage a file the store
    // does not use.
    QString storeFile() const { return config.filePath(QStringLiteral("Zelv/Zelv.ini")); }

    // Starts a fresh run on the real store; false when start-up did not complete.
    void startUp(App& app) {
        faultkit::Watchdog dog(30s, "start-up on the per-user store");
        app.windows.zelv().Form_Load();
    }

    // Declared first and so destroyed last: the folder outlives t and store.
    QTemporaryDir config;
    TestApp t;
    QtUserStore store;
};

TEST_F(UserStoreFaults, CorruptStoreFiles) {
    std::mt19937 random(1220);
    QByteArray noise(1024 * 1024, Qt::Uninitialized);
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
        int recent;  // paths the list shows
    } cases[] = {
        {"random bytes", noise, 0},
        {"values that are not what they should be",
         "[Recent "
         "Files]\nRecentFile1=/docs/a.txt\nRecentFile2=\nRecentFile3=@Invalid(\nzelvTop=abc\n"
         "zelvLeft=1e308\npreTop=-99999999999\npreLeft=nan\n=empty key\nFormColor=\xff\xfe\n"
         "[Recent Files\nRecentFile4\n",
         2},
        {"a section header only", "[Recent Files]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(storeFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        TestApp run;
        // Everything but the store comes from this case's own TestApp; the store is the fixture's
        // QtUserStore, so start-up reads the damaged file from disk.
        App app(Services{run.dialogs, run.printer, run.clipboard, store, run.programInfo,
                         run.eventPump});
        startUp(app);
        frmzelv& m = app.windows.zelv();
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.cmbrecentfiles->count(), c.recent);
        EXPECT_TRUE(run.dialogs.shown.empty());
        // The next save writes a store that reads back.
        Statesave(app, QStringLiteral("/docs/new.txt"));
        EXPECT_EQ(store.get(kStoreApp, kStoreSection, QStringLiteral("RecentFile1")),
                  QStringLiteral("/docs/new.txt"));
        // Removes what the save wrote, so the next case starts from its own bytes alone.
        QFile::remove(storeFile());
    }
}

// A file name that is not UTF-8 goes into the recent list and comes back from it with its
// bytes, so choosing it from the list opens the very file.
TEST_F(UserStoreFaults, ANameThatIsNotUtf8ComesBackFromTheRecentList) {
    // Neither 0x93 as the first byte of a character nor 0xFF anywhere is valid in UTF-8, so an
    // ordinary UTF-8 decoding would lose these bytes.
    const QByteArray native = "/docs/\x93\xfa\x96\x7b \xff.txt";
    {
        TestApp run;
        App app(Services{run.dialogs, run.printer, run.clipboard, store, run.programInfo,
                         run.eventPump});
        startUp(app);
        Statesave(app, nameFromNative(native));
    }
    // A second store object replaces the fixture's, so the list cannot come from anything held in
    // the first one.
    QtUserStore again;
    TestApp run;
    App app(
        Services{run.dialogs, run.printer, run.clipboard, again, run.programInfo, run.eventPump});
    startUp(app);
    frmzelv& m = app.windows.zelv();
    ASSERT_GE(m.cmbrecentfiles->count(), 1);
    EXPECT_EQ(nativeName(m.cmbrecentfiles->itemText(0)), native);
}

TEST_F(UserStoreFaults, UnreadableStoreFile) {
    // A valid path and window position: if the file were read after all, the recent list would not
    // be empty.
    const QByteArray stored =
        "[Recent Files]\nRecentFile1=/docs/a.txt\nzelvTop=1500\nzelvLeft=1500\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool needsPermissions;
    };
    const Case cases[] = {
        {"mode 000",
         [&] {
             QFile f(storeFile());
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write(stored);
             // Closing flushes the content before the mode is taken away.
             f.close();
             ::chmod(QFile::encodeName(storeFile()).constData(), 0);
         },
         true},
        {"a directory", [&] { QDir().mkpath(storeFile()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be in place before make() and last for the whole case. Mode 000 only stops reading
        // for a process without the right to override permissions, so that case is passed over
        // when holds() is false.
        faultkit::NoPermissionOverride asUser;
        if (c.needsPermissions && !asUser.holds()) continue;
        c.make();
        TestApp run;
        App app(Services{run.dialogs, run.printer, run.clipboard, store, run.programInfo,
                         run.eventPump});
        startUp(app);
        frmzelv& m = app.windows.zelv();
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.cmbrecentfiles->count(), 0);  // nothing could be read: a first run
        EXPECT_EQ(app.state.formColor, QStringLiteral("nezu"));
        EXPECT_TRUE(run.dialogs.shown.empty());
        Statesave(app, QStringLiteral("/docs/new.txt"));  // does not fail the run
        ::chmod(QFile::encodeName(storeFile()).constData(), 0600);
        // The recursive removal clears the directory case, the plain one the file case, leaving
        // the path free for the next case.
        QDir(storeFile()).removeRecursively();
        QFile::remove(storeFile());
    }
}

}  // namespace
