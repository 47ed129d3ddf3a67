#include "platform/qt/qtuserstore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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
        // Through a link only to a regular file of the user's own; a dangling one would make the
        // write create its target wherever it points.
        if (::stat(native.constData(), &st) != 0 || st.st_uid != ::geteuid()) return false;
    }
    return S_ISREG(st.st_mode) && st.st_size <= kMaxStoreBytes;
}

QString memoryKey(const QString& app, const QString& section, const QString& key) {
    return app + QLatin1Char('\n') + section + QLatin1Char('/') + key;
}

}  // namespace

bool QtUserStore::fileUsable(const QString& app) const {
    auto found = usable_.find(app);
    if (found == usable_.end()) found = usable_.emplace(app, safeToUse(storePath(app))).first;
    return found->second;
}

QString QtUserStore::get(const QString& app, const QString& section, const QString& key) const {
    const auto kept = inMemory_.find(memoryKey(app, section, key));
    if (kept != inMemory_.end()) return kept->second;
    if (!fileUsable(app)) return QString();
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    return settings.value(section + QLatin1Char('/') + key).toString();
}

void QtUserStore::set(const QString& app, const QString& section, const QString& key,
                      const QString& value) {
    if (!fileUsable(app)) {
        inMemory_[memoryKey(app, section, key)] = value;
        return;
    }
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    settings.setValue(section + QLatin1Char('/') + key, value);
}

QStringList QtUserStore::keys(const QString& app, const QString& section) const {
    QStringList found;
    const QString prefix = memoryKey(app, section, QString());
    for (const auto& [key, value] : inMemory_)
        if (key.startsWith(prefix)) found << key.mid(prefix.size());
    if (!fileUsable(app)) return found;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    settings.beginGroup(section);
    return found + settings.childKeys();
}

void QtUserStore::remove(const QString& app, const QString& section, const QString& key) {
    inMemory_.erase(memoryKey(app, section, key));
    if (!fileUsable(app)) return;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    settings.remove(section + QLatin1Char('/') + key);
}
