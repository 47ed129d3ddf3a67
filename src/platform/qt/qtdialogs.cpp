#include "platform/qt/qtdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>

#include "platform/qt/folderlisting.h"
#include "platform/qt/openfiledialog.h"

namespace {

QMessageBox::StandardButtons standardButtons(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return QMessageBox::Ok;
        case MsgButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Closing a box with its window button counts as the button a user means by it.
MsgResult escapeResult(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return MsgResult::Ok;
        case MsgButtons::YesNo:
            return MsgResult::No;
        default:
            return MsgResult::Cancel;
    }
}

}  // namespace

MsgResult QtDialogs::message(const QString& text, MsgButtons buttons, MsgIcon icon,
                             const QString& title) {
    QMessageBox box(messageIcon(icon), title, text, standardButtons(buttons),
                    QApplication::activeWindow());
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MsgResult::Ok;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        default:
            return escapeResult(buttons);
    }
}

namespace {

QString eitherCase(const QString& pattern) {
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            out += c;
        else
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
    return out;
}

}  // namespace

QtDialogs::QtDialogs(FileNameCodec names) : names_(std::move(names)) {
    if (!names_.fromNative)
        names_.fromNative = [](const QByteArray& b) { return QFile::decodeName(b); };
    if (!names_.toNative) names_.toNative = [](const QString& s) { return QFile::encodeName(s); };
}

QString QtDialogs::toQtFilter(const QString& filter, bool nativeDialog) {
    QStringList entries;
    for (const NameFilter& entry : parseNameFilters(filter)) {
        QStringList patterns = entry.patterns;
        // "*.*" means every file; to Qt it would mean names holding a dot (README would hide).
        for (QString& p : patterns)
            p = p == QStringLiteral("*.*") ? QStringLiteral("*") : eitherCase(p);
        QString label = entry.caption;
        if (nativeDialog)
            label.replace(QLatin1Char('('), QChar(0xFF08)).replace(QLatin1Char(')'), QChar(0xFF09));
        entries << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

// The details view shows size, kind and date in full: the columns get the width their texts
// need, the name column the rest.
void widenDetailColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    QHeaderView* header = tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

std::optional<QString> runFileDialog(const QString& title, const QString& filter,
                                     const QString& initialName, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow(), title);
    // Qt builds the dialog's own widgets only when no native dialog stands in for it.
    const bool native = !dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The overwrite question is the program's own; the captions already name their patterns.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtDialogs::toQtFilter(filter, native));
    // Exactly the caller's name: nothing is carried over from an earlier dialog.
    if (!initialName.isEmpty()) {
        const QFileInfo info(initialName);
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    widenDetailColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

void QtDialogs::prepareNativeDialogs() {
    // GLib shows a name that is not UTF-8 with U+FFFD and " (invalid encoding)" after it, which
    // no pattern of the text filter matches: such files were listed under すべてのファイル only.
    // GLib takes names as the first encoding of the list and shows one that is not valid in it
    // in the next that fits; the names themselves still come back as their bytes.
    if (qEnvironmentVariableIsEmpty("G_FILENAME_ENCODING"))
        qputenv("G_FILENAME_ENCODING", "UTF-8,CP932");
}

bool QtDialogs::nativeFileDialog() {
    // Qt builds the dialog's own widgets only when no native dialog stands in for it; this
    // asks Qt's own rule (platform theme, application attribute) rather than guessing it.
    QFileDialog probe;
    return !probe.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

std::optional<QString> QtDialogs::openFile(const QString& title, const QString& filter,
                                           const QString& initialName) {
    if (nativeFileDialog())
        return runFileDialog(title, filter, initialName, QFileDialog::AcceptOpen);
    OpenFileDialog dialog(QApplication::activeWindow(), title, filter);
    if (initialName.isEmpty()) {
        dialog.start(QByteArray(), QByteArray());
    } else {
        const QByteArray path = names_.toNative(QFileInfo(initialName).absoluteFilePath());
        dialog.start(parentFolder(path), path.mid(path.lastIndexOf('/') + 1));
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return names_.fromNative(dialog.chosenPath());
}

std::optional<QString> QtDialogs::saveFile(const QString& title, const QString& filter,
                                           const QString& initialName) {
    return runFileDialog(title, filter, initialName, QFileDialog::AcceptSave);
}
