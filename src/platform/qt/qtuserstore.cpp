#include "platform/qt/qtuserstore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kOrganisation = QStringLiteral("Zelv");
// The store holds some hundred short keys; a file far larger is not one of ours.
constexpr off_t kMaxStoreBytes = 4 << 20;

// The file QSettings uses for the user scope in INI format.
QString storePath(const QString& app) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(kOrganisation + QLatin1Char('/') + app + QStringLiteral(".ini"));
}

bool safeToUse(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) {
        // Through a link only when the link and the regular file it ends at are the user's own;
        // a dangling one would make the write create its target wherever it points.
        if (st.st_uid != ::geteuid() || ::stat(native.constData(), &st) != 0 ||
            st.st_uid != ::geteuid())
            return false;
    }
    return S_ISREG(st.st_mode) && st.st_size <= kMaxStoreBytes;
}

bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

}  // namespace

QtUserStore::QtUserStore(FileWriter writer)
    : writer_(writer ? std::move(writer) : FileWriter(writeWhole)) {}

QtUserStore::~QtUserStore() { save(); }

namespace {

// What tells that another run of the program wrote the file since it was read.
QByteArray stampOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) +
           ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

}  // namespace

QtUserStore::Store& QtUserStore::storeOf(const QString& app) const {
    auto found = stores_.find(app);
    if (found == stores_.end()) {
        found = stores_.emplace(app, Store{}).first;
        found->second.file = storePath(app);
        found->second.usable = safeToUse(found->second.file);
    }
    Store& store = found->second;
    // Read again when another run wrote the file meanwhile and nothing is waiting to be saved
    // here: the recent files of both runs are then merged as before.
    const QByteArray stamp = store.usable ? stampOf(store.file) : QByteArray();
    if (store.values && (store.changed || stamp == store.stamp)) return store;
    store.values.reset();
    const QString copy = copies_.filePath(app + QStringLiteral(".ini"));
    QFile own(copy);
    if (own.open(QIODevice::WriteOnly | QIODevice::Truncate) && store.usable) {
        QFile original(store.file);
        if (original.open(QIODevice::ReadOnly)) own.write(original.read(kMaxStoreBytes));
    }
    own.close();
    store.stamp = stamp;
    store.values = std::make_unique<QSettings>(copy, QSettings::IniFormat);
    return store;
}

QString QtUserStore::get(const QString& app, const QString& section, const QString& key) const {
    return storeOf(app).values->value(keyPath(section, key)).toString();
}

void QtUserStore::set(const QString& app, const QString& section, const QString& key,
                      const QString& value) {
    Store& store = storeOf(app);
    const QString at = keyPath(section, key);
    if (store.values->contains(at) && store.values->value(at).toString() == value) return;
    store.values->setValue(at, value);
    store.changed = true;
}

QStringList QtUserStore::keys(const QString& app, const QString& section) const {
    QSettings& values = *storeOf(app).values;
    values.beginGroup(section);
    const QStringList found = values.childKeys();
    values.endGroup();
    return found;
}

void QtUserStore::remove(const QString& app, const QString& section, const QString& key) {
    Store& store = storeOf(app);
    store.values->remove(keyPath(section, key));
    store.changed = true;
}

void QtUserStore::save() {
    for (auto& [app, store] : stores_) {
        if (!store.changed || !store.usable) continue;
        store.values->sync();
        QFile copy(store.values->fileName());
        if (!copy.open(QIODevice::ReadOnly)) continue;
        QDir().mkpath(QFileInfo(store.file).absolutePath());
        // A store that cannot be written keeps its values for the run and tries again later.
        if (!writer_(store.file, copy.readAll())) continue;
        store.changed = false;
        store.stamp = stampOf(store.file);
    }
}
