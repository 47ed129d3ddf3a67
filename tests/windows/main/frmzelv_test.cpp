/*
 * Checks the main window, from its designed controls through start-up to choosing a file. The
 * first tests read the window as constructed, before Form_Load; the start-up tests set the fake
 * printer or Zelv.dat first and then call Form_Load, which fills the lists and reads the settings.
 * The file-choice tests start from a window already loaded and a document seeded straight into the
 * shared state, so that they can tell whether cmdfileselect_Click left that document alone or
 * reset it.
 */
#include "windows/main/frmzelv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include "document/textfile.h"
#include "testapp.h"
#include "windows/help/frmver.h"

namespace {

// One expected control, found by its Qt object name. Caption and tooltip are UTF-8, and an empty
// string is compared as well, so such a control must have no text there.
struct Designed {
    const char* name;
    const char* caption;
    const char* tooltip;
};

const Designed kDesigned[] = {
    {"cmbrecentfiles", "", "印刷、編集するﾃｷｽﾄﾌｧｲﾙを選択"},
    {"cmdfileselect", "ﾃｷｽﾄ選択", "テキストファイルを選択"},
    {"cmbtype", "", "用紙サイズ及び、用紙向きを選択"},
    {"txtleftmage", "", "左余白を入力"},
    {"cmbpage", "", "基本設定(１ﾍﾟｰｼﾞ66行)から調整"},
    {"chkpage", "ページ番号", "ﾍﾟｰｼﾞ番号付加する"},
    {"chksmall", "縮小印刷 (7P)", "縮小印刷（７ﾎﾟｲﾝﾄ)する"},
    {"cmdedit", "編集", "テキスト内容を編集"},
    {"cmdpreview", "ﾌﾟﾚﾋﾞｭｰ", "テキスト内容を表示"},
    {"cmdprint", "印刷", "選択されたテキストを印刷"},
    {"cmdclip", "ｸﾘｯﾌﾟ編集", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの編集"},
    {"cmdend", "終了", "ZELVの終了"},
    {"Frame1", "フォント", ""},
    {"optizon", "機種依存", ""},
    {"optmin", "MS 明朝 (12P)", ""},
    {"optgo", "MS ｺﾞｼｯｸ(12P)", ""},
    {"Label1", "用紙と向き", ""},
    {"Label2", "ﾃﾞｰﾀｻｲｽﾞ (byte)", ""},
    {"lbldatasize", "", ""},
    {"Label3", "左余白(mm)", ""},
    {"Label4", "行数調整", ""},
};

// Reads the visible text by the widget's kind; QAbstractButton covers push buttons, check boxes
// and radio buttons alike. A kind not handled gives "?", which matches no row of the table,
// whereas an empty result would pass for controls without a caption.
QString captionOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return QStringLiteral("?");
}

class MainWindow : public ::testing::Test {
protected:
    frmzelv& main() { return t.app->windows.zelv(); }
    TestApp t;
};

TEST_F(MainWindow, ControlsAsDesigned) {
    frmzelv& w = main();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("ZELV"));
    for (const Designed& d : kDesigned) {
        SCOPED_TRACE(d.name);
        auto* c = w.findChild<QWidget*>(QString::fromLatin1(d.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(captionOf(c), QString::fromUtf8(d.caption));
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(d.tooltip));
    }
    // Editable, so the boxes can also hold text that is not in their lists, such as a path.
    for (QComboBox* c : {w.cmbrecentfiles, w.cmbtype, w.cmbpage}) EXPECT_TRUE(c->isEditable());
    // The file size reads after its caption, on the caption's line.
    EXPECT_EQ(w.lbldatasize->y(), w.Label2->y());
    EXPECT_GT(w.lbldatasize->x(), w.Label2->geometry().right());
    // By default Qt makes radio buttons exclusive among those with the same parent, which ties
    // this check to OptionsAreOneGroup.
    for (QRadioButton* r : {w.optizon, w.optmin, w.optgo}) EXPECT_EQ(r->parentWidget(), w.Frame1);
    EXPECT_EQ(w.lbldatasize->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(w.lbldatasize->font().pointSizeF(), 9);
}

TEST_F(MainWindow, TabOrder) {
    const QStringList expected{"cmbrecentfiles", "cmdfileselect", "cmbtype",  "txtleftmage",
                               "cmbpage",        "chkpage",       "chksmall", "cmdedit",
                               "cmdpreview",     "cmdprint",      "cmdclip",  "cmdend",
                               "optizon",        "optmin",        "optgo"};
    QStringList seen;
    QWidget* start = main().cmbrecentfiles;
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it is back at the start; the check comes
    // last because w equals start at first. The chain can also hold widgets not in the list, such
    // as the inner editors of the combo boxes, and these are skipped.
    do {
        if (expected.contains(w->objectName()) && !seen.contains(w->objectName()))
            seen << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    EXPECT_EQ(seen, expected);
}

TEST_F(MainWindow, OptionsAreOneGroup) {
    frmzelv& w = main();
    w.optmin->setChecked(true);
    w.optgo->setChecked(true);
    EXPECT_FALSE(w.optmin->isChecked());
    w.optizon->setChecked(true);
    EXPECT_FALSE(w.optgo->isChecked());
}

TEST_F(MainWindow, MenusAndItems) {
    frmzelv& w = main();
    EXPECT_EQ(w.mnuoption->title(), QStringLiteral("ｵﾌﾟｼｮﾝ"));
    EXPECT_EQ(w.mnucolor->title(), QStringLiteral("カラー"));
    EXPECT_EQ(w.mnuhlp->title(), QStringLiteral("ヘルプ"));
    QStringList colours;
    // Name and text are joined so that one comparison covers both and the order; an extra entry or
    // a separator fails it too.
    for (QAction* a : w.mnucolor->actions()) colours << a->objectName() + "=" + a->text();
    EXPECT_EQ(colours, (QStringList{"mnucolorgreen=ダークグリーン", "mnucolornezu=グレー",
                                    "mnucolorblue=ブルー", "mnucolorore=オレンジ"}));
    QStringList help;
    for (QAction* a : w.mnuhlp->actions()) help << a->objectName() + "=" + a->text();
    EXPECT_EQ(help, (QStringList{"mnuhelp=ヘルプ", "mnuver=ﾊﾞｰｼﾞｮﾝ"}));
}

QStringList items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

TEST_F(MainWindow, FirstRunStartUp) {
    // Set before Form_Load, which copies the printer's font name into the shared state.
    t.printer.fontName_ = QStringLiteral("Courier New");
    t.printer.fontSize_ = 10.5;
    frmzelv& w = main();
    w.Form_Load();

    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(items(w.cmbtype), (QStringList{"Ａ３横", "Ａ３縦", "Ｂ４横", "Ｂ４縦", "Ａ４横",
                                             "Ａ４縦", "Ｂ５横", "Ｂ５縦"}));
    EXPECT_EQ(items(w.cmbpage),
              (QStringList{"-10", "-9", "-8", "-7", "-6", "-5", "-4", "-3", "-2", "-1", "0",
                           "+1",  "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10"}));
    EXPECT_EQ(w.cmbrecentfiles->count(), 0);
    EXPECT_EQ(w.cmbrecentfiles->currentText(), QString());
    EXPECT_FALSE(w.chkpage->isChecked());
    EXPECT_FALSE(w.chksmall->isChecked());
    EXPECT_TRUE(w.optgo->isChecked());
    EXPECT_FALSE(w.startedWithFile);

    const SharedState& s = t.state();
    EXPECT_EQ(s.printerFontName, QStringLiteral("Courier New"));
    EXPECT_TRUE(s.document.loadedFile.isEmpty());
    EXPECT_EQ(s.formColor, QStringLiteral("nezu"));  // an empty stored key gives the grey theme
    // The version text is filled in during start-up although the version window stays hidden.
    EXPECT_EQ(t.app->windows.ver().lblversion->text(), QStringLiteral("ZELV Ver1.22 97-09-19"));
    EXPECT_FALSE(t.app->windows.ver().isVisible());
    EXPECT_EQ(t.userStore.writes, 0);
    EXPECT_TRUE(t.dialogs.shown.empty());
}

TEST_F(MainWindow, StoredEntryMatchingAListItemSelectsIt) {
    // Only three lines: paper, left margin and line adjustment, with no font line. Ｂ４縦 is the
    // fourth entry of the paper list, after Ａ３横, Ａ３縦 and Ｂ４横, hence index 3.
    t.writeFile("Zelv.dat", TestApp::sjis("Ｂ４縦\r\n10\r\n+2\r\n"));
    main().Form_Load();
    EXPECT_EQ(main().cmbtype->currentIndex(), 3);
    EXPECT_EQ(main().cmbpage->currentText(), QStringLiteral("+2"));
}

class FileChoice : public MainWindow {
protected:
    void SetUp() override {
        main().Form_Load();
        seedDocument();
    }
    // A loaded document on page 2 and a file in the box.
    void seedDocument() {
        SharedState& s = t.state();
        s.document.store.append("kept");
        s.document.totalLines = 1;
        s.linesPerPage = 66;
        s.page.at(66, s.linesPerPage);
        s.find.lastPos = 40;
        s.document.loadedFile = QStringLiteral("/old.txt");
        main().cmbrecentfiles->setEditText(QStringLiteral("/old.txt"));
        main().lbldatasize->setText(QStringLiteral("9,999"));
    }
    void expectDocumentKept() {
        const SharedState& s = t.state();
        EXPECT_EQ(s.document.totalLines, 1);
        EXPECT_EQ(s.page.number(), 2);
        EXPECT_EQ(s.find.lastPos, 40);
        EXPECT_EQ(main().cmbrecentfiles->currentText(), QStringLiteral("/old.txt"));
    }
    // A reset clears the counts, the page and the search position, but leaves the loaded path and
    // the stored lines. With a count of 0 askReuse() offers nothing to reuse, even for the same
    // path.
    void expectDocumentReset() {
        const SharedState& s = t.state();
        for (std::int64_t v :
             {s.document.totalLines, s.linesPerPage, s.page.firstLine(), s.page.lastLine(),
              std::int64_t(s.page.number()), std::int64_t(s.find.lastPos)})
            EXPECT_EQ(v, 0);
        EXPECT_EQ(s.document.loadedFile, QStringLiteral("/old.txt"));
        EXPECT_EQ(s.document.store.line(0), QStringLiteral("kept"));
    }
};

TEST_F(FileChoice, DialogTitleAndFilter) {
    main().cmdfileselect_Click();
    ASSERT_EQ(t.dialogs.fileAsks.size(), 1u);
    EXPECT_EQ(t.dialogs.fileAsks[0].title, QStringLiteral("テキストファイル選択"));
    EXPECT_EQ(t.dialogs.fileAsks[0].filter,
              QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn|"
                             "すべてのファイル(*.*)|*.*"));
}

TEST_F(FileChoice, CancelChangesNothing) {
    t.dialogs.chooseFile(std::nullopt);
    main().cmdfileselect_Click();
    expectDocumentKept();
    EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("9,999"));
}

TEST_F(FileChoice, ChoosingResetsTheDocumentAndShowsTheSize) {
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {{0, "0"}, {1234, "1,234"}, {1234567, "1,234,567"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The round before has reset the document, so it is seeded again; otherwise the zeros
        // would already be there.
        seedDocument();
        const QString path =
            t.writeFile(QStringLiteral("f%1.txt").arg(c.bytes), QByteArray(c.bytes, 'a'));
        t.dialogs.chooseFile(path);
        main().cmdfileselect_Click();
        EXPECT_EQ(main().cmbrecentfiles->currentText(), path);
        expectDocumentReset();
        EXPECT_EQ(main().lbldatasize->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(FileChoice, MissingFileTakesThePathButKeepsTheSize) {
    t.dialogs.chooseFile(t.path("missing.txt"));
    main().cmdfileselect_Click();
    EXPECT_EQ(main().cmbrecentfiles->currentText(), t.path("missing.txt"));
    expectDocumentReset();
    // The seeded text stays: with no file to measure, the label is not touched.
    EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("9,999"));
}

TEST_F(FileChoice, RefusedWhileAJobRuns) {
    t.state().jobRunning = true;
    t.dialogs.chooseFile(t.writeFile("new.txt", "abc"));
    main().cmdfileselect_Click();
    // The refusal comes before the dialog opens, so the queued answer is never used.
    EXPECT_TRUE(t.dialogs.fileAsks.empty());
    expectDocumentKept();
}

// The open dialog goes on from the file the box names: its folder, with its name offered.
TEST_F(FileChoice, TheDialogStartsAtTheFileInTheBox) {
    // A relative name is resolved against the current folder, an absolute one is passed on as it
    // is, and an empty box offers nothing.
    const struct {
        QString inBox;
        QString offered;
    } cases[] = {
        {QStringLiteral("/old.txt"), QStringLiteral("/old.txt")},
        {QStringLiteral("notes/今日.txt"), QDir::current().absoluteFilePath("notes/今日.txt")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inBox.toStdString());
        t.dialogs.fileAsks.clear();
        main().cmbrecentfiles->setEditText(c.inBox);
        main().cmdfileselect_Click();
        ASSERT_EQ(t.dialogs.fileAsks.size(), 1u);
        EXPECT_EQ(t.dialogs.fileAsks[0].initialName, c.offered);
    }
}

// A dialog hands back a name that is not UTF-8 with U+FFFD for its odd bytes: the file box
// takes the file's real name, and its size is shown.
TEST_F(FileChoice, ANameThatIsNotUtf8IsTakenWithItsBytes) {
    const QByteArray native = QFile::encodeName(t.dir.path()) + "/\x93\xfa\x96\x7b.txt";
    // The file is created through open() with raw bytes: these are not valid UTF-8, so a name held
    // as ordinary text could not be relied on to reproduce them.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    t.dialogs.chooseFile(QString::fromUtf8(native));
    main().cmdfileselect_Click();
    // nativeName() turns the box's text back into file-system bytes; they must equal the real
    // name, although the dialog's text had lost them.
    EXPECT_EQ(nativeName(main().cmbrecentfiles->currentText()), native);
    EXPECT_EQ(main().lbldatasize->text(), QStringLiteral("5"));
}

}  // namespace
