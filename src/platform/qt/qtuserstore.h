#pragma once

#include <map>

#include "platform/userstore.h"

// QSettings in INI format under organisation "Zelv": ~/.config/Zelv/<app>.ini. A file there
// that is not a settings file the user may write (a pipe, a device, a huge file, a link to
// something other than a regular file of the user's own, a dangling link) is neither read nor
// written: the values then live in memory for the run.
class QtUserStore : public UserStore {
public:
    QString get(const QString& app, const QString& section, const QString& key) const override;
    void set(const QString& app, const QString& section, const QString& key,
             const QString& value) override;
    QStringList keys(const QString& app, const QString& section) const override;
    void remove(const QString& app, const QString& section, const QString& key) override;

private:
    // Whether the app's file may be used; decided once a run.
    bool fileUsable(const QString& app) const;

    mutable std::map<QString, bool> usable_;
    std::map<QString, QString> inMemory_;
};
