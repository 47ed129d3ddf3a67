#pragma once

#include <array>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document/fontnames.h"

class ProgramInfo;

// Zelv.dat: comment lines begin with "#"; the other lines are values, in file order: paper
// type, left margin, lines-per-page adjustment, font.
inline constexpr int kSettingsEntries = 101;
inline const QString kSettingsFileName = QStringLiteral("Zelv.dat");
inline const QString kFontPrinter = QStringLiteral("機種依存");

struct SettingsLines {
    std::array<QString, kSettingsEntries> values;
    std::array<QString, kSettingsEntries> comments;
};

// The bytes of the default file: ten code-page-932 lines, each ending in CR LF.
QByteArray defaultSettingsBytes();

// Splits file bytes into code-page-932 decoded lines, bytes that are no characters carried. CR LF,
// a lone CR and a lone LF each end a line; a last line without an ending is a line too.
QStringList splitTextLines(const QByteArray& bytes);

// Sorts the lines into values and comments, at most 101 of each; later ones are dropped.
SettingsLines parseSettings(const QByteArray& bytes);

// The file as the writer writes it: the comments up to the first empty one, then the values.
QByteArray settingsBytes(const std::array<QString, kSettingsEntries>& comments,
                         const QStringList& values);

// Replaces the file whole or not at all, keeping its owner, mode and links. A file marked
// read-only, anything but a regular file, and a link that is not the user's own or does not end
// at a regular file of the user's own are left alone. Returns whether it was written. records: as
// for writeFileSafely.
bool replaceFile(const QString& path, const QByteArray& bytes, const QString& records = QString());

// Where Zelv.dat lives: beside a portable copy of the program whose folder the user can write;
// for the installed program (or a folder the user cannot write) in the user's configuration
// folder, beside Zelv.ini, so that the program never writes beside itself.
// The Zelv.dat that is read: the user's own once it exists, else the one beside the program.
QString settingsFilePath(const ProgramInfo& info);
// The Zelv.dat that is written.
QString settingsWritePath(const ProgramInfo& info);

// The settings as read from Zelv.dat. The user's own file is first made from the one installed
// beside the program, or from the default file when there is none or it cannot be opened; the
// defaults when no file can be read or created.
SettingsLines loadSettings(const ProgramInfo& info);
// The same settings without writing anything: the defaults when no file can be read.
SettingsLines readSettings(const ProgramInfo& info);
