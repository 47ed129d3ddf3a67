#include "platform/qt/openfiledialog.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "document/textfile.h"
#include "platform/qt/folderlisting.h"
#include "platform/qt/qtdialogs.h"

namespace {

const QString kTitle = QStringLiteral("テキストファイル選択");
const QString kFilter = QStringLiteral(
    "テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn|すべてのファイル(*.*)|*.*");
// 日本.txt in Shift-JIS: not UTF-8, so Qt's own listing leaves it out.
const QByteArray kSjisName = QByteArrayLiteral("\x93\xfa\x96\x7b.txt");

// A scratch folder whose files are made from their exact bytes. It is emptied by the bytes of
// its names: Qt's own removal does not see the names that are not UTF-8.
class Folder {
public:
    ~Folder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path().toStdString(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    QByteArray path() const { return QFile::encodeName(dir_.path()); }
    QByteArray make(const QByteArray& name, const QByteArray& bytes = "text\r\n") const {
        const QByteArray file = path() + '/' + name;
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0) << file.constData();
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
            ::close(fd);
        }
        return file;
    }
    QByteArray folder(const QByteArray& name) const {
        const QByteArray folder = path() + '/' + name;
        EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
        return folder;
    }

private:
    QTemporaryDir dir_;
};

QStringList shownNames(const std::vector<FolderEntry>& entries) {
    QStringList names;
    for (const FolderEntry& e : entries) names << e.shown + (e.folder ? QStringLiteral("/") : "");
    return names;
}

TEST(ShownFileName, NamesAreShownAsAUserReadsThem) {
    const struct {
        QByteArray name;
        QString shown;
    } cases[] = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {QStringLiteral("日本.txt").toUtf8(), QStringLiteral("日本.txt")},
        // Shift-JIS, as names from old archives are: read as the program reads such text.
        {kSjisName, QStringLiteral("日本.txt")},
        {"\xb1\xb2.txt", QStringLiteral("ｱｲ.txt")},
        // Neither encoding: each stray byte a replacement character, the rest as it is.
        {"a\xff\x81.txt", QStringLiteral("a\uFFFD\uFFFD.txt")},
    };
    for (const auto& c : cases) EXPECT_EQ(shownFileName(c.name), c.shown) << c.name.toHex().data();
}

// The listing holds every name the folder holds, by its bytes: folders first, hidden names and
// "." / ".." left out.
TEST(ListFolder, HoldsNamesThatAreNotUtf8WithTheirBytes) {
    Folder dir;
    dir.make(kSjisName);
    dir.make("b.txt");
    dir.make("A.TXT");
    dir.make(".hidden");
    dir.make("\xff.txt");
    dir.folder("sub");
    const QByteArray link = dir.path() + "/linked";
    ASSERT_EQ(::symlink((dir.path() + "/sub").constData(), link.constData()), 0);

    const std::optional<std::vector<FolderEntry>> entries = listFolder(dir.path());
    ASSERT_TRUE(entries);
    EXPECT_EQ(shownNames(*entries),
              (QStringList{"linked/", "sub/", "A.TXT", "b.txt", QStringLiteral("日本.txt"),
                           QStringLiteral("\uFFFD.txt")}));
    QList<QByteArray> names;
    for (const FolderEntry& e : *entries) names << e.name;
    EXPECT_TRUE(names.contains(kSjisName));
    EXPECT_TRUE(names.contains(QByteArray("\xff.txt")));

    int error = 0;
    EXPECT_FALSE(listFolder(dir.path() + "/missing", &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(NameFilters, MatchLettersOfEitherCaseAndEveryNameForStarDotStar) {
    const std::vector<NameFilter> filters = parseNameFilters(kFilter);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].caption, QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)"));
    EXPECT_EQ(filters[1].caption, QStringLiteral("すべてのファイル(*.*)"));
    const struct {
        const char* name;
        bool text;
    } cases[] = {{"memo.txt", true},      {"UPPER.TXT", true}, {"notes.Log", true},
                 {"list.PRN", true},      {"a.Doc", true},     {"picture.png", false},
                 {"memo.txt.bak", false}, {"txt", false},      {"README", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(filters[0].matches(QString::fromLatin1(c.name)), c.text) << c.name;
        EXPECT_TRUE(filters[1].matches(QString::fromLatin1(c.name))) << c.name;
    }
    EXPECT_TRUE(filters[0].matches(QStringLiteral("日本.TXT")));
}

// Runs the program's open dialog through QtDialogs on the offscreen platform (which has no
// native dialog); while it is up, `drive` looks at it and answers it.
std::optional<QString> withOpenDialog(const QString& initialName,
                                      const std::function<void(OpenFileDialog&)>& drive) {
    QtDialogs dialogs(FileNameCodec{nameFromNative, nativeName});
    QTimer poll;
    poll.setInterval(20);
    bool driven = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<OpenFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (driven) {
            ADD_FAILURE() << "the dialog stayed open after its answer";
            dialog->reject();
            return;
        }
        driven = true;
        drive(*dialog);
    });
    poll.start();
    return dialogs.openFile(kTitle, kFilter, initialName);
}

// Typed as a keyboard with an input method types it (QTest's clicks take ASCII only).
void typeText(QWidget* into, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(into, &press);
    }
}

template <class T>
T* child(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

QStringList listed(QWidget& dialog) {
    QStringList names;
    auto* list = child<QTreeWidget>(dialog, "lstfiles");
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

class OpenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(QtDialogs::nativeFileDialog()) << "the offscreen platform offers a native one";
        sjis = dir.make(kSjisName, "sjis\r\n");
        first = dir.make("first.txt");
        dir.make("picture.png");
        dir.make("NOTES.LOG");
        dir.folder("sub");
        dir.make("sub/inner.txt");
    }
    Folder dir;
    QByteArray sjis, first;
};

// Started with the file box's file, the dialog shows its folder with its name offered; the list
// holds the Shift-JIS name, and picking it by keys gives back its exact bytes.
TEST_F(OpenDialogTest, AShiftJisNamedFileIsListedAndChosenWithItsBytes) {
    const std::optional<QString> chosen =
        withOpenDialog(nameFromNative(first), [&](OpenFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), kTitle);
            EXPECT_EQ(dialog.folder(), dir.path());
            EXPECT_EQ(child<QLineEdit>(dialog, "txtname")->text(), QStringLiteral("first.txt"));
            EXPECT_EQ(listed(dialog),
                      (QStringList{"sub", "first.txt", "NOTES.LOG", QStringLiteral("日本.txt")}));
            auto* list = child<QTreeWidget>(dialog, "lstfiles");
            EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("first.txt"));
            list->setFocus();
            QTest::keyClick(list, Qt::Key_End);
            EXPECT_EQ(child<QLineEdit>(dialog, "txtname")->text(), QStringLiteral("日本.txt"));
            QTest::keyClick(list, Qt::Key_Return);
        });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(nativeName(*chosen), sjis);
}

// A screen reader names every control the keyboard reaches: by its caption or its label.
TEST_F(OpenDialogTest, EveryControlHasAnAccessibleName) {
    withOpenDialog(QString(), [&](OpenFileDialog& dialog) {
        QStringList names;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&dialog) ||
                w->objectName().isEmpty())
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            const QString name = a ? a->text(QAccessible::Name) : QString();
            EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
            names << name;
        }
        EXPECT_EQ(names.size(), 7);
        EXPECT_TRUE(names.contains(QStringLiteral("ファイル名"))) << names.join(u',').toStdString();
        dialog.reject();
    });
}

// The other filter lists every file; a name typed into the name box that the list shows stands
// for that entry's bytes, a typed folder is entered, and Cancel gives nothing.
TEST_F(OpenDialogTest, FiltersTypedNamesFoldersAndCancel) {
    const std::optional<QString> typed = withOpenDialog(QString(), [&](OpenFileDialog& dialog) {
        auto* types = child<QComboBox>(dialog, "cmbtype");
        EXPECT_EQ(types->count(), 2);
        EXPECT_EQ(types->currentText(),
                  QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)"));
        auto* name = child<QLineEdit>(dialog, "txtname");
        name->setFocus();
        QTest::keyClicks(name, QString::fromUtf8(dir.path()));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(dialog.folder(), dir.path()) << "a typed folder is entered";
        EXPECT_TRUE(name->text().isEmpty());
        types->setCurrentIndex(1);
        EXPECT_TRUE(listed(dialog).contains(QStringLiteral("picture.png")));
        typeText(name, QStringLiteral("日本.txt"));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdopen"), Qt::LeftButton);
    });
    ASSERT_TRUE(typed);
    EXPECT_EQ(nativeName(*typed), sjis);

    // Beside a UTF-8 name that reads the same, the typed name is that one.
    const QByteArray utf8 = dir.make(QStringLiteral("日本.txt").toUtf8());
    const std::optional<QString> same =
        withOpenDialog(nameFromNative(first), [&](OpenFileDialog& dialog) {
            auto* name = child<QLineEdit>(dialog, "txtname");
            name->setFocus();
            name->clear();
            typeText(name, QStringLiteral("日本.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    EXPECT_EQ(nativeName(same.value_or(QString())), utf8);

    const std::optional<QString> cancelled =
        withOpenDialog(nameFromNative(first), [&](OpenFileDialog& dialog) {
            QTest::mouseClick(child<QPushButton>(dialog, "cmdcancel"), Qt::LeftButton);
        });
    EXPECT_FALSE(cancelled);
}

// Enter on a folder goes into it and Backspace back out, to the folder just left; a folder
// whose name is not UTF-8 is entered by its bytes too.
TEST_F(OpenDialogTest, FoldersAreEnteredAndLeftByKeys) {
    const QByteArray odd = dir.folder("\x8e\x71");  // 子 in Shift-JIS
    const QByteArray inner = dir.make("\x8e\x71/\x8e\x71.txt");
    const std::optional<QString> chosen =
        withOpenDialog(nameFromNative(first), [&](OpenFileDialog& dialog) {
            auto* list = child<QTreeWidget>(dialog, "lstfiles");
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Home);
            EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("sub"));
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(dialog.folder(), dir.path() + "/sub");
            EXPECT_EQ(listed(dialog), QStringList{"inner.txt"});
            QTest::keyClick(list, Qt::Key_Backspace);
            EXPECT_EQ(dialog.folder(), dir.path());
            EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("sub"));
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("子"));
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_EQ(dialog.folder(), odd);
            QTest::keyClick(list, Qt::Key_Return);
        });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(nativeName(*chosen), inner);
}

}  // namespace
