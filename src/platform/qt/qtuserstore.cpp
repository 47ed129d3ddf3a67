#include "platform/qt/qtuserstore.h"

#include <QSettings>

namespace {
const QString kOrganisation = QStringLiteral("Zelv");
}

QString QtUserStore::get(const QString& app, const QString& section, const QString& key) const {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    return settings.value(section + QLatin1Char('/') + key).toString();
}

void QtUserStore::set(const QString& app, const QString& section, const QString& key,
                      const QString& value) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, app);
    settings.setValue(section + QLatin1Char('/') + key, value);
}
