/*
 * Checks how the settings in Zelv.dat travel between the disk and the main form. Most tests put
 * bytes into a TestApp's folder, let Form_Load read them into the controls, call writeSettingsFile
 * and compare the file byte for byte. The file must be there before Form_Load, and changes to
 * controls must come after it, because a rewrite takes its four values from the controls. Other
 * tests call the parsing functions directly or take away write access.
 */
#include "settings/settingsfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/cp932.h"
#include "testapp.h"
#include "windows/main/frmzelv.h"
#include "windows/main/mainsettings.h"

namespace {

// Turns the literals into code page 932 bytes. The last line gets its CR LF too, so an expected
// file ends with a line break.
QByteArray crlfLines(std::initializer_list<const char*> lines) {
    QByteArray out;
    for (const char* l : lines) out += TestApp::sjis(QString::fromUtf8(l)) + "\r\n";
    return out;
}

const QByteArray kDefaultFile = crlfLines({
    "################################################",
    "###  #はコメント行です　　　                 ###",
    "###　１行目は、用紙サイズ、向き　　　　　　　###",
    "###　３行目は、行数調整値　　　　　　　　　　###",
    "###　４行目は、フォント　　　　　　　　　　　###",
    "################################################",
    "Ａ４縦",
    "10",
    "0",
    "ＭＳ ゴシック",
});

enum class Font { Izon, Min, Go };

Font checkedFont(const frmzelv& w) {
    if (w.optmin->isChecked()) return Font::Min;
    if (w.optgo->isChecked()) return Font::Go;
    EXPECT_TRUE(w.optizon->isChecked());
    return Font::Izon;
}

class SettingsFile : public ::testing::Test {
protected:
    frmzelv& main() { return t.app->windows.zelv(); }
    QString datPath() const { return t.path("Zelv.dat"); }
    void start() { main().Form_Load(); }
    TestApp t;
};

TEST_F(SettingsFile, FirstStartWritesTheTenDefaultLines) {
    start();
    const QByteArray written = TestApp::readFile(datPath());
    EXPECT_EQ(written, kDefaultFile);
    EXPECT_EQ(defaultSettingsBytes(), kDefaultFile);
    const QList<QByteArray> lines = written.split('\n');
    // Splitting at LF leaves the CR on each piece, hence the + 1. Full-width characters take two
    // bytes: the third banner line has 6 plain and 21 full-width characters, and 6 + 42 gives 48.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[i].size(), 48 + 1) << "banner line " << i + 1;

    EXPECT_EQ(main().cmbtype->currentText(), QStringLiteral("Ａ４縦"));
    EXPECT_EQ(main().txtleftmage->text(), QStringLiteral("10"));
    EXPECT_EQ(main().cmbpage->currentText(), QStringLiteral("0"));
    EXPECT_EQ(checkedFont(main()), Font::Go);
    EXPECT_EQ(t.state().settingComments[5], QString(48, QLatin1Char('#')));
    EXPECT_TRUE(t.state().settingComments[6].isEmpty());
}

struct ReadCase {
    const char* name;
    QByteArray bytes;
    const char* paper;
    const char* margin;
    const char* adjust;
    Font font;
};

TEST_F(SettingsFile, ReadsValuesWhateverTheLineEnds) {
    // Values are taken by position alone, and an empty line counts as one. In the shifted case the
    // paper is empty, the margin gets Ａ４縦, the adjustment 10, and the font line is 0, which
    // matches neither font name, so optizon is checked. A line that is absent leaves its text
    // control empty.
    const ReadCase cases[] = {
        {"crlf", kDefaultFile, "Ａ４縦", "10", "0", Font::Go},
        {"lf only", TestApp::sjis("#c\nＢ５横\n15\n+3\nＭＳ 明朝\n"), "Ｂ５横", "15", "+3",
         Font::Min},
        {"lone cr", TestApp::sjis("Ａ３縦\r20\r-2\rＭＳ 明朝\r"), "Ａ３縦", "20", "-2", Font::Min},
        {"mixed, last line unended", TestApp::sjis("Ａ３横\r\n5\r-1\nＭＳ ゴシック"), "Ａ３横", "5",
         "-1", Font::Go},
        {"empty line before paper shifts values", TestApp::sjis("\r\nＡ４縦\r\n10\r\n0\r\n"), "",
         "Ａ４縦", "10", Font::Izon},
        {"trailing blank after font", TestApp::sjis("Ａ４縦\r\n10\r\n0\r\nＭＳ ゴシック \r\n"),
         "Ａ４縦", "10", "0", Font::Izon},
        {"font line missing", TestApp::sjis("Ａ４縦\r\n10\r\n"), "Ａ４縦", "10", "", Font::Izon},
        {"unknown paper kept", TestApp::sjis("Ａ５縦\r\nx\r\n99\r\n機種依存\r\n"), "Ａ５縦", "x",
         "99", Font::Izon},
        {"full-width sign is no comment", TestApp::sjis("＃Ａ４縦\r\n10\r\n"), "＃Ａ４縦", "10", "",
         Font::Izon},
        {"empty file", QByteArray(), "", "", "", Font::Izon},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        run.writeFile("Zelv.dat", c.bytes);
        frmzelv& w = run.app->windows.zelv();
        w.Form_Load();
        EXPECT_EQ(w.cmbtype->currentText(), QString::fromUtf8(c.paper));
        EXPECT_EQ(w.txtleftmage->text(), QString::fromUtf8(c.margin));
        EXPECT_EQ(w.cmbpage->currentText(), QString::fromUtf8(c.adjust));
        EXPECT_EQ(checkedFont(w), c.font);
        // A missing file gets the defaults, but an empty one counts as present and stays empty.
        EXPECT_EQ(TestApp::readFile(run.path("Zelv.dat")), c.bytes) << "reading never rewrites";
    }
}

struct RewriteCase {
    const char* name;
    QByteArray before;
    std::function<void(frmzelv&)> change;
    QByteArray after;
};

TEST_F(SettingsFile, RewriteWritesCommentsFirstThenFourValues) {
    // The font is written from the checked button, not from the text that was read, so a name that
    // matched neither font comes back as 機種依存. A fifth value is lost because only four are
    // written.
    const RewriteCase cases[] = {
        {"comment between values moves to the top",
         crlfLines({"#one", "Ａ４縦", "10", "#two", "0", "ＭＳ 明朝"}), [](frmzelv&) {},
         crlfLines({"#one", "#two", "Ａ４縦", "10", "0", "ＭＳ 明朝"})},
        {"gothic with trailing blank is written as printer font",
         crlfLines({"Ａ４縦", "10", "0", "ＭＳ ゴシック "}), [](frmzelv&) {},
         crlfLines({"Ａ４縦", "10", "0", "機種依存"})},
        {"no comments, extra values dropped, lf file gets crlf",
         TestApp::sjis("Ｂ４横\n7\n+1\nＭＳ ゴシック\nextra\n"), [](frmzelv&) {},
         crlfLines({"Ｂ４横", "7", "+1", "ＭＳ ゴシック"})},
        {"changed controls", kDefaultFile,
         [](frmzelv& w) {
             w.cmbtype->setEditText(QStringLiteral("Ｂ５縦"));
             w.txtleftmage->setText(QStringLiteral("25"));
             w.cmbpage->setEditText(QStringLiteral("-4"));
             w.optmin->setChecked(true);
         },
         kDefaultFile.left(kDefaultFile.indexOf(TestApp::sjis(QStringLiteral("Ａ４縦")))) +
             crlfLines({"Ｂ５縦", "25", "-4", "ＭＳ 明朝"})},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestApp run;
        run.writeFile("Zelv.dat", c.before);
        frmzelv& w = run.app->windows.zelv();
        w.Form_Load();
        c.change(w);
        writeSettingsFile(*run.app);
        EXPECT_EQ(TestApp::readFile(run.path("Zelv.dat")), c.after);
    }
}

TEST_F(SettingsFile, KeepsAtMost101CommentsAndValues) {
    QByteArray bytes;
    for (int i = 0; i < 150; ++i) bytes += QByteArray("#c") + QByteArray::number(i) + "\r\n";
    for (int i = 0; i < 150; ++i) bytes += QByteArray::number(i) + "\r\n";
    const SettingsLines lines = parseSettings(bytes);
    EXPECT_EQ(lines.comments[100], QStringLiteral("#c100"));
    EXPECT_EQ(lines.values[100], QStringLiteral("100"));

    t.writeFile("Zelv.dat", bytes);
    start();
    writeSettingsFile(*t.app);
    const QList<QByteArray> written = TestApp::readFile(datPath()).split('\n');
    // 101 comments, 4 values and the empty piece that split leaves after the final CR LF make 106.
    // ASSERT stops the test otherwise, since the indexing below needs them.
    ASSERT_EQ(written.size(), 101 + 4 + 1);
    EXPECT_EQ(written[100], QByteArray("#c100\r"));
    EXPECT_EQ(written[101], QByteArray("0\r"));
}

TEST_F(SettingsFile, ReadOnlyFileKeepsItsContent) {
    const QByteArray old = crlfLines({"#mine", "Ａ３横", "30", "+2", "ＭＳ 明朝"});
    t.writeFile("Zelv.dat", old);
    // Only the file is locked, not its folder. Renaming a new file over it would need just the
    // folder's permission, so the rewrite has to respect the file's own mode.
    ASSERT_EQ(::chmod(datPath().toLocal8Bit().constData(), 0444), 0);
    start();
    main().cmbtype->setEditText(QStringLiteral("Ｂ５縦"));
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(datPath()), old);
    EXPECT_EQ(main().cmbtype->currentText(), QStringLiteral("Ｂ５縦"));
}

// Runs the rewrite as an unprivileged user when the tests run as root, for whom folder
// permissions stop nothing. The file itself is made writable for that user, so only the folder
// stands in the way.
bool rewriteAs(const QString& folder, const QString& file, const QByteArray& bytes) {
    if (::geteuid() != 0) return replaceFile(file, bytes);
    const uid_t nobody = 65534;
    ::chmod(QFileInfo(folder).absolutePath().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(::chown(file.toLocal8Bit().constData(), nobody, nobody), 0);
    // Giving up root cannot be undone, so a child does it and the test process keeps its rights
    // for the later steps.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. The exit
        // code carries the result: 2 when privileges were not dropped, 1 when replaceFile returned
        // true, 0 when it returned false.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
        ::_exit(replaceFile(file, bytes) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not drop privileges";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(SettingsFile, CommentLinesAreKeptByteForByte) {
    // Bytes that are no code page 932 characters: 0x80, 0xA0, 0xFD-0xFF, a lead byte with a bad
    // trail byte, a lead byte at the line's end, NUL, and a NEC pair that maps onto another.
    const QByteArray comments[] = {
        QByteArray("#\x80\xA0\xFD\xFE\xFF"),
        QByteArray("# \x81\x7F and cut \x82"),
        QByteArray("#nul\0inside", 12),
        QByteArray("#\x87\x90 ") + cp932::encode(QStringLiteral("コメント")),
    };
    // The comments go before the values, where a rewrite puts them, so the whole file can be
    // compared. The explicit length 12 keeps the NUL case from being cut at #nul.
    QByteArray file;
    for (const QByteArray& c : comments) file += c + "\r\n";
    const QByteArray values = crlfLines({"Ａ４縦", "10", "0", "ＭＳ ゴシック"});
    t.writeFile("Zelv.dat", file + values);
    start();
    writeSettingsFile(*t.app);
    // Decoding these bytes to text and encoding them again would not give them all back, so
    // equality shows that the raw lines were kept.
    EXPECT_EQ(TestApp::readFile(datPath()), file + values);
}

TEST_F(SettingsFile, ReadOnlyFolderRewritesTheUsersFileInPlace) {
    const QByteArray old = crlfLines({"Ａ３横", "30", "+2", "ＭＳ 明朝"});
    t.writeFile("Zelv.dat", old);
    start();
    const QByteArray folder = t.dir.path().toLocal8Bit();
    struct stat before {};
    ASSERT_EQ(::stat(datPath().toLocal8Bit().constData(), &before), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    // No temporary file can be made beside it, but the file itself is the user's to write.
    EXPECT_TRUE(rewriteAs(t.dir.path(), datPath(), kDefaultFile));
    ::chmod(folder.constData(), 0755);
    EXPECT_EQ(TestApp::readFile(datPath()), kDefaultFile);
    struct stat after {};
    ASSERT_EQ(::stat(datPath().toLocal8Bit().constData(), &after), 0);
    // The same inode means the existing file was written into. A rename would have put another
    // inode under this name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QDir(t.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Zelv.dat"});
}

TEST_F(SettingsFile, FolderThatCannotHoldTheFileRunsOnDefaults) {
    // A program folder below a regular file: nothing can be read or created there.
    t.writeFile("plain", "x");
    // Set before start(), which looks for the file there. A path below a regular file fails for
    // root as well, unlike a folder closed by permission bits.
    t.programInfo.dir = t.path("plain/sub");
    start();
    EXPECT_EQ(main().cmbtype->currentText(), QStringLiteral("Ａ４縦"));
    EXPECT_EQ(main().txtleftmage->text(), QStringLiteral("10"));
    EXPECT_EQ(main().cmbpage->currentText(), QStringLiteral("0"));
    EXPECT_EQ(checkedFont(main()), Font::Go);
    writeSettingsFile(*t.app);
    EXPECT_EQ(TestApp::readFile(t.path("plain")), QByteArray("x"));
}

TEST(SettingsLines, LineEndsAndDecoding) {
    // CR LF is one break, while LF followed by CR is two. A break ends a line without opening
    // another, so a text ending in a break has no extra empty line after it.
    EXPECT_EQ(splitTextLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTextLines("a\r\n\r\n"), (QStringList{"a", ""}));
    EXPECT_EQ(splitTextLines("\n\r"), (QStringList{"", ""}));
    EXPECT_EQ(splitTextLines(""), QStringList{});
    EXPECT_EQ(splitTextLines("\x82\xa0\r\n"), QStringList{QStringLiteral("あ")});
}

}  // namespace
