#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QTemporaryDir>

#include "platform/userstore.h"

class QSettings;

// QSettings in INI format under organisation "Zelv": ~/.config/Zelv/<app>.ini. A file there
// that is not a settings file the user may write (a pipe, a device, a huge file, a link to
// something other than a regular file of the user's own, a dangling link) is neither read nor
// written: the values then live in memory for the run.
//
// The values are held in a private copy of the file, and save() puts the whole copy in place in
// one write through the given writer (the program's safe writer, which keeps the file's owner,
// mode, links and attributes); QSettings would replace the file by a new one of its own.
class QtUserStore : public UserStore {
public:
    // Replaces the file at path with bytes; false when it did not.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& bytes)>;
    explicit QtUserStore(FileWriter writer = {});
    ~QtUserStore() override;

    QString get(const QString& app, const QString& section, const QString& key) const override;
    void set(const QString& app, const QString& section, const QString& key,
             const QString& value) override;
    QStringList keys(const QString& app, const QString& section) const override;
    void remove(const QString& app, const QString& section, const QString& key) override;
    void save() override;

private:
    struct Store {
        QString file;
        bool usable = false;
        bool changed = false;
        QByteArray stamp;  // the file's when it was last read or written
        std::unique_ptr<QSettings> values;
    };
    // The app's store, read from its file on first use.
    Store& storeOf(const QString& app) const;

    FileWriter writer_;
    mutable QTemporaryDir copies_;
    mutable std::map<QString, Store> stores_;
};
