#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A folder's entries read as the system holds them, bytes, for the program's own open dialog:
// Qt's directory listing leaves out every name that is not valid UTF-8 (the Shift-JIS names of
// old archives), so a dialog built on it cannot offer those files at all.

struct FolderEntry {
    QByteArray name;  // the entry's own bytes, as readdir gave them
    QString shown;    // how the dialog shows it (shownFileName)
    bool folder = false;
    std::int64_t size = 0;
    QDateTime modified;
};

// The name as a user reads it: UTF-8 when it is; otherwise, as the program reads text files,
// code page 932 when every byte forms a character of it (a Shift-JIS name); otherwise UTF-8
// with each byte that is no character shown as U+FFFD.
QString shownFileName(const QByteArray& name);

// The entries of the folder, folders first, each group in the order of their shown names.
// ".", ".." and hidden names (a leading ".") are left out; a link counts as what it points to.
// Nothing when the folder cannot be read; error is then the system's error number.
std::optional<std::vector<FolderEntry>> listFolder(const QByteArray& folder, int* error = nullptr);

// One entry of a file dialog's filter: its caption and its patterns ("*.txt"), which match
// shown names with letters of either case; "*.*" matches every name, with or without a dot.
struct NameFilter {
    QString caption;
    QStringList patterns;
    std::vector<QRegularExpression> expressions;  // one a pattern, empty for "*.*"
    bool matches(const QString& shownName) const;
};
// "label|patterns|label|patterns", the patterns separated by ";".
std::vector<NameFilter> parseNameFilters(const QString& filter);

// The folder of a path and the path one folder up, as bytes ("/a/b" → "/a", "/a" → "/").
QByteArray parentFolder(const QByteArray& path);
// The folder and the name joined by one "/".
QByteArray joinedPath(const QByteArray& folder, const QByteArray& name);
// The path with "." and ".." parts and doubled "/" taken out, its bytes kept.
QByteArray cleanedPath(const QByteArray& path);
