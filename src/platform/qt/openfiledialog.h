#pragma once

#include <vector>

#include <QByteArray>
#include <QDialog>

#include "platform/qt/folderlisting.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The open-file dialog where no native one stands in for Qt's own: it reads folders itself,
// as bytes, so that files whose names are not UTF-8 are listed and chosen with their exact
// bytes. Folders first, then the files the chosen filter lets through; Enter or a double click
// enters a folder or opens a file, Backspace or Alt+Up goes one folder up. The name box takes
// a name of the folder, a path, or a folder to go to; a name the list shows stands for that
// entry's bytes.
class OpenFileDialog : public QDialog {
public:
    OpenFileDialog(QWidget* parent, const QString& title, const QString& filter);

    // Starts in the folder with the name offered (both bytes); a folder that cannot be read
    // gives the working folder.
    void start(const QByteArray& folder, const QByteArray& name);
    // The chosen path's bytes, once the dialog was accepted.
    QByteArray chosenPath() const { return chosen_; }

    // What the dialog shows, for a look from outside.
    QByteArray folder() const { return folder_; }
    const std::vector<FolderEntry>& shownEntries() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    bool enterFolder(const QByteArray& folder, bool tell = true);
    void refillList();
    void cmdopen_Click();
    void cmdup_Click();
    void lstfiles_DoubleClick(QTreeWidgetItem* item);
    void lstfiles_CurrentChanged(QTreeWidgetItem* item);
    void openEntry(const FolderEntry& entry);
    // The bytes the name box stands for, relative names in the shown folder.
    QByteArray typedPath() const;
    const FolderEntry* entryOf(QTreeWidgetItem* item) const;

    QLineEdit* txtfolder = nullptr;
    QToolButton* cmdup = nullptr;
    QTreeWidget* lstfiles = nullptr;
    QLineEdit* txtname = nullptr;
    QComboBox* cmbtype = nullptr;
    QPushButton* cmdopen = nullptr;
    QPushButton* cmdcancel = nullptr;

    std::vector<NameFilter> filters_;
    QByteArray folder_;
    std::vector<FolderEntry> all_;    // every entry of the folder
    std::vector<FolderEntry> shown_;  // the folders and the files the filter lets through
    // The name box's text as it was last put there (the offered name, an entry picked in the
    // list) and the bytes it stands for while the user has not changed it.
    QString nameShown_;
    QByteArray nameBytes_;
    // Whether the list's current entry was picked after the name box was last typed in: 開く
    // then opens that entry.
    bool listChoice_ = false;
    QByteArray chosen_;
};
