#pragma once

#include <QString>

// The per-user settings store: text values by application, section and key.
// A key that does not exist reads as empty text.
class UserStore {
public:
    virtual ~UserStore() = default;
    virtual QString get(const QString& app, const QString& section, const QString& key) const = 0;
    virtual void set(const QString& app, const QString& section, const QString& key,
                     const QString& value) = 0;
};
