#pragma once

#include "platform/userstore.h"

// QSettings in INI format under organisation "Zelv": ~/.config/Zelv/<app>.ini.
class QtUserStore : public UserStore {
public:
    QString get(const QString& app, const QString& section, const QString& key) const override;
    void set(const QString& app, const QString& section, const QString& key,
             const QString& value) override;
};
