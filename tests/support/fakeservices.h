/*
 * Replaces clipboard, user store, program information and event pump with in-memory versions whose
 * public fields a test sets beforehand or reads afterwards. Stored values live in one map for the
 * life of the object, and program facts are returned just as the fields hold them. The pump
 * handles no events; it counts its calls and gives a test callback the chance to act.
 */
#pragma once

#include <functional>
#include <map>
#include <tuple>

#include <QString>

#include "platform/clipboard.h"
#include "platform/eventpump.h"
#include "platform/programinfo.h"
#include "platform/userstore.h"

class FakeClipboard : public Clipboard {
public:
    QString text() const override { return content; }
    void clear() override { content.clear(); }
    void setText(const QString& t) override { content = t; }
    QString content;
};

class FakeUserStore : public UserStore {
public:
    QString get(const QString& app, const QString& section, const QString& key) const override {
        // Uses find because operator[] would add an entry for a key that is merely read.
        auto it = values.find({app, section, key});
        return it == values.end() ? QString() : it->second;
    }
    void set(const QString& app, const QString& section, const QString& key,
             const QString& value) override {
        values[{app, section, key}] = value;
        // Counts calls of set, even when the value stays the same. Neither setZelv nor remove adds
        // to it, so a test can prepare values without disturbing the count.
        ++writes;
    }
    QStringList keys(const QString& app, const QString& section) const override {
        QStringList found;
        // The map is ordered by application, section and key, so the keys of one section come out
        // sorted.
        for (const auto& [where, value] : values)
            if (std::get<0>(where) == app && std::get<1>(where) == section)
                found << std::get<2>(where);
        return found;
    }
    void remove(const QString& app, const QString& section, const QString& key) override {
        values.erase({app, section, key});
    }
    // The value under application "Zelv", section "Recent Files".
    QString zelv(const QString& key) const { return get("Zelv", "Recent Files", key); }
    void setZelv(const QString& key, const QString& v) {
        values[{"Zelv", "Recent Files", key}] = v;
    }

    std::map<std::tuple<QString, QString, QString>, QString> values;
    int writes = 0;
};

class FakeProgramInfo : public ProgramInfo {
public:
    QString programDir() const override { return dir; }
    QString programFileName() const override { return fileName; }
    QString commandLine() const override { return args; }
    QString versionComment() const override { return kVersionComment; }
    bool programDirWritable() const override { return dirWritable; }
    QString userConfigDir() const override { return configDir; }
    bool runsInstalled() const override { return installed; }
    QString dir;
    bool dirWritable = true;
    bool installed = false;
    QString configDir;
    QString fileName = QStringLiteral("zelv");
    QString args;
};

class FakeEventPump : public EventPump {
public:
    void processEvents() override {
        ++pumps;
        // The count is raised first, so the callback gets 1 at the first yield and can wait for a
        // later one.
        if (onPump) onPump(pumps);
    }
    // Only notes the request; control returns to the caller, and the test checks the flag.
    void quit() override { quitCalled = true; }
    int pumps = 0;
    bool quitCalled = false;
    // Runs at every yield: a test acts "while" a long operation runs.
    std::function<void(int)> onPump;
};
