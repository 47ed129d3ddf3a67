#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store: text values by application, section and key.
// A key that does not exist reads as empty text.
class UserStore {
public:
    virtual ~UserStore() = default;
    virtual QString get(const QString& app, const QString& section, const QString& key) const = 0;
    virtual void set(const QString& app, const QString& section, const QString& key,
                     const QString& value) = 0;
    // The keys a section holds, and the removal of one. A store that keeps nothing between
    // runs need not list or remove anything.
    virtual QStringList keys(const QString& app, const QString& section) const {
        (void)app, (void)section;
        return {};
    }
    virtual void remove(const QString& app, const QString& section, const QString& key) {
        (void)app, (void)section, (void)key;
    }
    // Puts what was set and removed since the last save into the store's file at once (a store
    // may keep changes in memory until then).
    virtual void save() {}
};
