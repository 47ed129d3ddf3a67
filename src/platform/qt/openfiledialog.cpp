/*
 * Lets the user pick a file while its name stays raw bytes from the directory to the chosen path.
 * start goes through enterFolder, which reads a folder into all_; refillList then copies what the
 * type filter admits into shown_ and rebuilds the list, whose items find their entries by an index
 * into shown_. A pick in the list and typing in the name box compete through listChoice_, which
 * decides what 開く opens. Either way ends in another folder being entered, or in chosen_ being set
 * just before accept.
 */
#include "platform/qt/openfiledialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kFolderCaption = QStringLiteral("場所(&L):");
const QString kNameCaption = QStringLiteral("ファイル名(&N):");
const QString kTypeCaption = QStringLiteral("ファイルの種類(&T):");
const QString kOpenCaption = QStringLiteral("開く(&O)");
const QString kCancelCaption = QStringLiteral("キャンセル");
const QString kUpTip = QStringLiteral("上のフォルダへ (Alt+↑)");
const QStringList kColumns = {QStringLiteral("名前"), QStringLiteral("サイズ"),
                              QStringLiteral("更新日時")};
const QString kFolderKind = QStringLiteral("フォルダ");
const QString kFileKind = QStringLiteral("ファイル");
const QString kCannotOpenFolder = QStringLiteral("フォルダ %1 を開けません。\n%2");

QByteArray workingFolder() {
    char* cwd = ::getcwd(nullptr, 0);
    const QByteArray folder = cwd ? QByteArray(cwd) : QByteArrayLiteral("/");
    std::free(cwd);
    return folder;
}

QByteArray homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? QByteArray(home) : QByteArrayLiteral("/");
}

bool isFolder(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder's path as the user reads it: every part shown as the list shows names.
QString shownPath(const QByteArray& path) {
    QStringList parts;
    // Each part is decoded by itself, so a Shift-JIS folder inside a UTF-8 one does not spoil its
    // parent's name. "/a" splits into an empty part and "a" and joins back to "/a".
    for (const QByteArray& part : path.split('/')) parts << shownFileName(part);
    const QString shown = parts.join(QLatin1Char('/'));
    return shown.isEmpty() ? QStringLiteral("/") : shown;
}

QString sizeText(std::int64_t size) {
    // English grouping whatever the user's locale: 1234567 becomes "1,234,567".
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(size));
}

}  // namespace

OpenFileDialog::OpenFileDialog(QWidget* parent, const QString& title, const QString& filter)
    : QDialog(parent), filters_(parseNameFilters(filter)) {
    setWindowTitle(title);
    buildControls();
}

void OpenFileDialog::buildControls() {
    txtfolder = new QLineEdit(this);
    txtfolder->setObjectName(QStringLiteral("txtfolder"));
    txtfolder->setReadOnly(true);
    txtfolder->setAccessibleName(QStringLiteral("場所"));
    cmdup = new QToolButton(this);
    cmdup->setObjectName(QStringLiteral("cmdup"));
    cmdup->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    cmdup->setToolTip(kUpTip);
    cmdup->setAccessibleName(QStringLiteral("上のフォルダへ"));

    lstfiles = new QTreeWidget(this);
    lstfiles->setObjectName(QStringLiteral("lstfiles"));
    lstfiles->setAccessibleName(QStringLiteral("フォルダの内容"));
    lstfiles->setHeaderLabels(kColumns);
    lstfiles->setRootIsDecorated(false);
    lstfiles->setUniformRowHeights(true);
    lstfiles->setAllColumnsShowFocus(true);
    lstfiles->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = lstfiles->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    txtname = new QLineEdit(this);
    txtname->setObjectName(QStringLiteral("txtname"));
    txtname->setAccessibleName(QStringLiteral("ファイル名"));
    cmbtype = new QComboBox(this);
    cmbtype->setObjectName(QStringLiteral("cmbtype"));
    cmbtype->setAccessibleName(QStringLiteral("ファイルの種類"));
    // Added in the order of filters_, as refillList looks the filter up by the box's index. This
    // comes before currentIndexChanged is connected, so the first item, which becomes current at
    // once, starts no refill.
    for (const NameFilter& f : filters_) cmbtype->addItem(f.caption);
    cmdopen = new QPushButton(kOpenCaption, this);
    cmdopen->setObjectName(QStringLiteral("cmdopen"));
    cmdopen->setDefault(true);
    cmdcancel = new QPushButton(kCancelCaption, this);
    cmdcancel->setObjectName(QStringLiteral("cmdcancel"));

    auto* folderLabel = new QLabel(kFolderCaption, this);
    folderLabel->setBuddy(txtfolder);
    auto* nameLabel = new QLabel(kNameCaption, this);
    nameLabel->setBuddy(txtname);
    auto* typeLabel = new QLabel(kTypeCaption, this);
    typeLabel->setBuddy(cmbtype);

    auto* grid = new QGridLayout(this);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(txtfolder, 1);
    folderRow->addWidget(cmdup);
    grid->addWidget(folderLabel, 0, 0);
    grid->addLayout(folderRow, 0, 1, 1, 2);
    grid->addWidget(lstfiles, 1, 0, 1, 3);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(txtname, 2, 1);
    grid->addWidget(cmdopen, 2, 2);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(cmbtype, 3, 1);
    grid->addWidget(cmdcancel, 3, 2);
    setTabOrder(txtfolder, cmdup);
    setTabOrder(cmdup, lstfiles);
    setTabOrder(lstfiles, txtname);
    setTabOrder(txtname, cmbtype);
    setTabOrder(cmbtype, cmdopen);
    setTabOrder(cmdopen, cmdcancel);
    // Small enough to fit a 640 x 480 screen (a scale factor of 2 on 1280 x 960) with its frame.
    resize(600, 400);

    connect(cmdopen, &QPushButton::clicked, this, &OpenFileDialog::cmdopen_Click);
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdup, &QToolButton::clicked, this, &OpenFileDialog::cmdup_Click);
    connect(lstfiles, &QTreeWidget::itemDoubleClicked, this, &OpenFileDialog::lstfiles_DoubleClick);
    connect(lstfiles, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { lstfiles_CurrentChanged(item); });
    // textEdited fires for the user's typing but not for setText, so names the dialog itself puts
    // in the box leave listChoice_ alone.
    connect(txtname, &QLineEdit::textEdited, this, [this] { listChoice_ = false; });
    connect(cmbtype, &QComboBox::currentIndexChanged, this, &OpenFileDialog::refillList);
    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(up, &QShortcut::activated, this, &OpenFileDialog::cmdup_Click);
    lstfiles->installEventFilter(this);
    txtname->setFocus();
}

// Sees the list's keys before the list does. Returning true also keeps Enter from going on to the
// dialog, where it would press the default button 開く, which may follow the name box instead of the
// list.
bool OpenFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lstfiles || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        // Enter in the list opens the entry under the cursor, whatever the name box holds.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (const FolderEntry* entry = entryOf(lstfiles->currentItem())) openEntry(*entry);
            return true;
        // Backspace goes one folder up, as in the file managers.
        case Qt::Key_Backspace:
            cmdup_Click();
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void OpenFileDialog::start(const QByteArray& folder, const QByteArray& name) {
    // An empty folder is caught first, since listFolder would take it for "/". Both attempts are
    // silent: the working folder stands in without a message.
    if (folder.isEmpty() || !enterFolder(folder, false)) enterFolder(workingFolder(), false);
    nameBytes_ = name;
    nameShown_ = name.isEmpty() ? QString() : shownFileName(name);
    txtname->setText(nameShown_);
    for (int i = 0; i < lstfiles->topLevelItemCount(); ++i) {
        const FolderEntry* entry = entryOf(lstfiles->topLevelItem(i));
        if (entry && !name.isEmpty() && entry->name == name) {
            lstfiles->setCurrentItem(lstfiles->topLevelItem(i));
            break;
        }
    }
    // Selecting the entry above may have run lstfiles_CurrentChanged, which sets listChoice_; it
    // is reset so that 開く starts from the offered name.
    listChoice_ = false;
    txtname->setFocus();
}

// Reads the folder first and changes the members only once that has worked, so after a failure the
// dialog still shows the folder it was in. tell decides whether the user hears of the failure.
bool OpenFileDialog::enterFolder(const QByteArray& folder, bool tell) {
    const QByteArray clean = cleanedPath(folder);
    int error = 0;
    std::optional<std::vector<FolderEntry>> entries = listFolder(clean, &error);
    if (!entries) {
        // arg with two texts fills %1 and %2 in one pass, so a "%2" within the folder's name stays
        // as it is.
        if (tell)
            QMessageBox::warning(
                this, windowTitle(),
                kCannotOpenFolder.arg(shownPath(clean),
                                      QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    folder_ = clean;
    all_ = std::move(*entries);
    txtfolder->setText(shownPath(folder_));
    cmdup->setEnabled(folder_ != "/");
    refillList();
    return true;
}

// Rebuilds shown_ and the list from all_ without reading the folder again, for a new folder as for
// a new type. Pointers got from entryOf must not be used afterwards.
void OpenFileDialog::refillList() {
    const NameFilter* filter =
        cmbtype->currentIndex() >= 0 ? &filters_[std::size_t(cmbtype->currentIndex())] : nullptr;
    shown_.clear();
    for (const FolderEntry& entry : all_)
        if (entry.folder || !filter || filter->matches(entry.shown)) shown_.push_back(entry);
    // Clearing and refilling would otherwise report new current items: lstfiles_CurrentChanged
    // would look up old indexes in the new shown_ and overwrite the name box with a file the user
    // never picked.
    const QSignalBlocker quiet(lstfiles);
    lstfiles->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const FolderEntry& entry = shown_[i];
        auto* item = new QTreeWidgetItem;
        item->setText(0, entry.shown);
        item->setIcon(0, entry.folder ? folderIcon : fileIcon);
        item->setData(0, Qt::UserRole, qulonglong(i));
        item->setData(0, Qt::AccessibleDescriptionRole, entry.folder ? kFolderKind : kFileKind);
        if (!entry.folder) {
            item->setText(1, sizeText(entry.size));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
        item->setText(2, entry.modified.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
        items << item;
    }
    lstfiles->addTopLevelItems(items);
    // The cursor stands on the first entry, so that Enter in the list always means an entry.
    if (!items.isEmpty()) lstfiles->setCurrentItem(items.front());
    listChoice_ = false;
}

const FolderEntry* OpenFileDialog::entryOf(QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    const auto i = std::size_t(item->data(0, Qt::UserRole).toULongLong());
    return i < shown_.size() ? &shown_[i] : nullptr;
}

void OpenFileDialog::lstfiles_CurrentChanged(QTreeWidgetItem* item) {
    const FolderEntry* entry = entryOf(item);
    if (!entry) return;
    // Set before the folder test: a picked folder counts as a choice too, though it leaves the
    // name box as it was.
    listChoice_ = true;
    if (entry->folder) return;
    nameBytes_ = entry->name;
    nameShown_ = entry->shown;
    txtname->setText(nameShown_);
}

void OpenFileDialog::lstfiles_DoubleClick(QTreeWidgetItem* item) {
    if (const FolderEntry* entry = entryOf(item)) openEntry(*entry);
}

// The callers pass a reference into shown_, which enterFolder rebuilds, so the path is made
// beforehand and entry must not be used after that call.
void OpenFileDialog::openEntry(const FolderEntry& entry) {
    const QByteArray path = joinedPath(folder_, entry.name);
    if (entry.folder) {
        enterFolder(path);
        return;
    }
    chosen_ = path;
    accept();
}

void OpenFileDialog::cmdopen_Click() {
    // 開く after picking an entry opens that entry; otherwise the name box says what to open.
    if (listChoice_) {
        if (const FolderEntry* entry = entryOf(lstfiles->currentItem())) {
            openEntry(*entry);
            return;
        }
    }
    if (txtname->text().trimmed().isEmpty()) return;
    const QByteArray path = typedPath();
    if (isFolder(path)) {
        // Once the typed folder is entered, the box is emptied, bytes included, as its text has
        // done its work; if the folder cannot be read, the text stays for the user to change.
        if (enterFolder(path)) {
            txtname->clear();
            nameBytes_.clear();
            nameShown_.clear();
        }
        return;
    }
    // isFolder also says no for a path that does not exist, so such a path is accepted as well and
    // left to the caller.
    chosen_ = path;
    accept();
}

void OpenFileDialog::cmdup_Click() {
    // The button is disabled at the root, but Alt+Up and Backspace come here directly.
    if (folder_ == "/") return;
    // For "/a/b" this is "b", and the folder entered next is "/a". Taken first, as enterFolder
    // replaces folder_.
    const QByteArray left = folder_.mid(folder_.lastIndexOf('/') + 1);
    if (!enterFolder(parentFolder(folder_))) return;
    // The folder just left stays under the cursor, so that the way back is one Enter.
    for (int i = 0; i < lstfiles->topLevelItemCount(); ++i) {
        const FolderEntry* entry = entryOf(lstfiles->topLevelItem(i));
        if (entry && entry->folder && entry->name == left) {
            // Without the blocker the folder would count as picked, and 開く would enter it rather
            // than follow the name box.
            const QSignalBlocker quiet(lstfiles);
            lstfiles->setCurrentItem(lstfiles->topLevelItem(i));
            break;
        }
    }
}

QByteArray OpenFileDialog::typedPath() const {
    const QString text = txtname->text();
    // An untouched name keeps its exact bytes, which the shown text could not give back when they
    // are not UTF-8.
    if (!nameBytes_.isEmpty() && text == nameShown_) return joinedPath(folder_, nameBytes_);
    QByteArray typed = text.toUtf8();
    // A name typed as it is shown stands for the entry shown so, unless a UTF-8 name is exactly
    // what was typed.
    const auto typedExactly = [&](const FolderEntry& entry) { return entry.name == typed; };
    // Searches all_ and not shown_, so a name the type filter hides is found too.
    if (std::none_of(all_.begin(), all_.end(), typedExactly)) {
        for (const FolderEntry& entry : all_)
            if (entry.shown == text) return joinedPath(folder_, entry.name);
    }
    // Only "~" and "~/" are expanded; "~name" stays a name in the folder. With HOME as "/", "~/x"
    // gives "//x", which cleanedPath turns into "/x".
    if (typed == "~" || typed.startsWith("~/")) typed = homeFolder() + typed.mid(1);
    // In "/a", a typed "../b" becomes "/a/../b" and is cleaned to "/b".
    if (!typed.startsWith('/')) typed = joinedPath(folder_, typed);
    return cleanedPath(typed);
}
