#include "platform/qt/qtdialogs.h"

#include <functional>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/qt/openfiledialog.h"

namespace {

// What the file dialog showed when it came up.
struct Seen {
    bool shown = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString name;       // the name box
    QString directory;  // the folder shown
    QStringList filters;
    QStringList captions;  // the filter box as the user reads it
    bool confirmsOverwrite = true;
};

// The program's own open dialog, where the platform offers no native one (as offscreen).
void recordAndAnswer(OpenFileDialog& dialog, Seen* seen, const QString& answer) {
    seen->shown = true;
    seen->mode = QFileDialog::AcceptOpen;
    auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("txtname"));
    seen->name = nameBox ? nameBox->text() : QStringLiteral("<no name box>");
    seen->directory = QFile::decodeName(dialog.folder());
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("cmbtype")))
        for (int i = 0; i < types->count(); ++i) seen->captions << types->itemText(i);
    seen->confirmsOverwrite = false;
    if (answer.isEmpty() || !nameBox) {
        dialog.reject();
        return;
    }
    nameBox->setFocus();
    nameBox->selectAll();
    QTest::keyClicks(nameBox, answer);
    if (auto* open = dialog.findChild<QPushButton*>(QStringLiteral("cmdopen"))) open->click();
}

// Runs a dialog call; while the dialog is up, records what it shows and then types `answer`
// into its name box and accepts it (an empty answer cancels).
template <class Call>
std::optional<QString> withDialog(Call call, Seen* seen, const QString& answer) {
    QTimer poll;
    poll.setInterval(50);
    bool answered = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* own = dynamic_cast<OpenFileDialog*>(QApplication::activeModalWidget())) {
            if (answered) {
                ADD_FAILURE() << "the dialog stayed open after its answer";
                own->reject();
                return;
            }
            answered = true;
            recordAndAnswer(*own, seen, answer);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (answered) {
            // The answer did not close the dialog: end it, the test sees no choice.
            ADD_FAILURE() << "the dialog stayed open after its answer";
            dialog->reject();
            return;
        }
        answered = true;
        seen->shown = true;
        seen->mode = dialog->acceptMode();
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen->name = nameBox ? nameBox->text() : QStringLiteral("<no name box>");
        seen->directory = dialog->directory().absolutePath();
        seen->filters = dialog->nameFilters();
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i) seen->captions << types->itemText(i);
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user typing the whole path and pressing the accept button (the dialog's own
        // checks on the typed name are Qt's, and would wait for the folder to be read).
        if (nameBox) nameBox->setText(answer);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    });
    poll.start();
    return call();
}

class QtDialogsTest : public ::testing::Test {
protected:
    QString file(const QString& name) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }
    QTemporaryDir dir;
    QtDialogs dialogs;
    const QString kAll = QStringLiteral("すべてのファイル(*.*)|*.*");
};

// Every dialog starts with exactly the name its caller gives: a name chosen in one dialog never
// turns up in the next one, whichever kind either is.
TEST_F(QtDialogsTest, EveryDialogStartsWithExactlyTheCallersName) {
    const QString source = file(QStringLiteral("source.txt"));
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    using Dialog =
        std::optional<QString> (QtDialogs::*)(const QString&, const QString&, const QString&);
    const struct {
        const char* name;
        Dialog dialog;
        QString initial;
        QString answer;
        QFileDialog::AcceptMode mode;
        QString expectedName;
    } steps[] = {
        {"open a file", &QtDialogs::openFile, QString(), source, QFileDialog::AcceptOpen, ""},
        {"write a selection: empty", &QtDialogs::saveFile, QString(), saved,
         QFileDialog::AcceptSave, ""},
        {"choose a file again: empty", &QtDialogs::openFile, QString(), QString(),
         QFileDialog::AcceptOpen, ""},
        {"save the file: its name", &QtDialogs::saveFile, source, QString(),
         QFileDialog::AcceptSave, "source.txt"},
        {"then an empty save stays empty", &QtDialogs::saveFile, QString(), QString(),
         QFileDialog::AcceptSave, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Seen seen;
        const std::optional<QString> chosen = withDialog(
            [&] { return (dialogs.*step.dialog)(QStringLiteral("title"), kAll, step.initial); },
            &seen, step.answer);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.mode, step.mode);
        EXPECT_EQ(seen.name, step.expectedName);
        if (!step.initial.isEmpty()) {
            EXPECT_EQ(seen.directory, dir.path());
        }
        if (step.answer.isEmpty())
            EXPECT_FALSE(chosen);
        else
            EXPECT_EQ(chosen.value_or(QString()), step.answer);
    }
}

// The save dialog does not ask about an existing file itself: the program asks its own
// question, once.
TEST_F(QtDialogsTest, SaveDialogLeavesTheOverwriteQuestionToTheProgram) {
    const QString existing = file(QStringLiteral("existing.txt"));
    Seen seen;
    const std::optional<QString> chosen = withDialog(
        [&] { return dialogs.saveFile(QStringLiteral("保存ファイル名"), kAll, existing); }, &seen,
        existing);
    EXPECT_FALSE(seen.confirmsOverwrite);
    EXPECT_EQ(chosen.value_or(QString()), existing);
}

// "すべてのファイル(*.*)" lists files without a dot too, and a caption that names its patterns
// is shown as it stands, without the patterns a second time (in Qt's own dialog, which the
// save dialogs are; the open dialog shows the captions alike).
TEST_F(QtDialogsTest, FiltersMatchEveryFileAndShowTheirCaptionsOnce) {
    const QString filter =
        QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn|") + kAll;
    Seen seen;
    withDialog(
        [&] { return dialogs.saveFile(QStringLiteral("保存ファイル名"), filter, QString()); },
        &seen, QString());
    EXPECT_EQ(
        seen.filters,
        (QStringList{QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn) (*.[tT][xX][tT] "
                                    "*.[dD][oO][cC] *.[lL][oO][gG] *.[pP][rR][nN])"),
                     QStringLiteral("すべてのファイル(*.*) (*)")}));
    EXPECT_EQ(seen.captions,
              (QStringList{QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)"),
                           QStringLiteral("すべてのファイル(*.*)")}));
    EXPECT_TRUE(QDir::match(QStringLiteral("*"), QStringLiteral("README")));

    Seen open;
    withDialog(
        [&] { return dialogs.openFile(QStringLiteral("テキストファイル選択"), filter, QString()); },
        &open, QString());
    EXPECT_EQ(open.captions, seen.captions);
}

// The patterns find names of any case even where they are matched case-sensitively, as GTK's
// dialog matches them; a native dialog shows the caption whole although it cuts at "(".
TEST(QtDialogsFilter, PatternsMatchAnyCaseAndNativeCaptionsKeepTheirPatterns) {
    const QString filter = QtDialogs::toQtFilter(
        QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn|"
                       "すべてのファイル(*.*)|*.*"));
    const QString patterns =
        filter.split(QStringLiteral(";;")).front().section(u'(', -1).chopped(1);
    auto matches = [&](const QString& name) {
        for (const QString& p : patterns.split(u' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
                    .match(name)
                    .hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"memo.txt", "UPPER.TXT", "notes.Log", "a.Doc", "list.PRN"})
        EXPECT_TRUE(matches(QString::fromLatin1(name))) << name;
    for (const char* name : {"picture.png", "txt", "memo.txt.bak"})
        EXPECT_FALSE(matches(QString::fromLatin1(name))) << name;

    const QString native = QtDialogs::toQtFilter(
        QStringLiteral("テキストファイル(*.txt,*.doc *.log *.prn)|*.txt;*.doc;*.log;*.prn"), true);
    // What a native dialog shows: the text before the first "(".
    EXPECT_EQ(native.left(native.indexOf(u'(')).trimmed(),
              QStringLiteral("テキストファイル（*.txt,*.doc *.log *.prn）"));
}

}  // namespace

namespace {

// GLib is told to show a name that is not UTF-8 as code page 932, unless the user chose how.
TEST(NativeDialogNames, GlibShowsShiftJisNamesUnlessTheUserChoseOtherwise) {
    const QByteArray before = qgetenv("G_FILENAME_ENCODING");
    const struct {
        const char* set;
        const char* expected;
    } cases[] = {{nullptr, "UTF-8,CP932"}, {"", "UTF-8,CP932"}, {"@locale", "@locale"}};
    for (const auto& c : cases) {
        if (c.set)
            qputenv("G_FILENAME_ENCODING", c.set);
        else
            qunsetenv("G_FILENAME_ENCODING");
        QtDialogs::prepareNativeDialogs();
        EXPECT_EQ(qgetenv("G_FILENAME_ENCODING"), QByteArray(c.expected))
            << (c.set ? c.set : "unset");
    }
    if (before.isNull())
        qunsetenv("G_FILENAME_ENCODING");
    else
        qputenv("G_FILENAME_ENCODING", before);
}

}  // namespace
