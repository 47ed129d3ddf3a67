#include "settings/settingsfile.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/textfile.h"
#include "platform/programinfo.h"

namespace {

constexpr const char* kDefaultLines[] = {
    "################################################",
    "###  #はコメント行です　　　                 ###",
    "###　１行目は、用紙サイズ、向き　　　　　　　###",
    "###　３行目は、行数調整値　　　　　　　　　　###",
    "###　４行目は、フォント　　　　　　　　　　　###",
    "################################################",
    "Ａ４縦",
    "10",
    "0",
    "ＭＳ ゴシック",
};

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// A settings file is a few hundred bytes; a larger one is not read, nor a pipe or a device.
constexpr std::int64_t kMaxSettingsBytes = 4 << 20;

// Lines are read and written with their bytes carried: a comment keeps every byte, code page
// 932 character or not.
QByteArray joinLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) out += encodeLineCarrying(line, TextEncoding::Cp932) + kCrLf;
    return out;
}

std::optional<QByteArray> readAll(const QString& path, ReadRefusal* refusal = nullptr) {
    // A link is followed only as the writer would write through it: another user's link is left
    // alone, and the settings live in memory for the run.
    std::optional<FileBytes> file =
        readRegularFile(path, kMaxSettingsBytes, nullptr, refusal, LinkRule::OwnedOnly);
    if (!file) return std::nullopt;
    return std::move(file->bytes);
}

}  // namespace

QByteArray defaultSettingsBytes() {
    QStringList lines;
    for (const char* line : kDefaultLines) lines << QString::fromUtf8(line);
    return joinLines(lines);
}

namespace {

std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QStringList splitTextLines(const QByteArray& bytes) {
    QStringList lines;
    forEachLine(viewOf(bytes), [&lines](std::string_view line, LineEnd end) {
        if (end == LineEnd::None && line.empty()) return true;
        lines << decodeLineCarrying(line, TextEncoding::Cp932);
        return true;
    });
    return lines;
}

SettingsLines parseSettings(const QByteArray& bytes) {
    SettingsLines out;
    int values = 0;
    int comments = 0;
    // Only the lines that are kept are decoded, and the reading stops once both kinds are
    // full: a large file of garbage is not decoded to the end for nothing.
    forEachLine(viewOf(bytes), [&](std::string_view line, LineEnd end) {
        if (end == LineEnd::None && line.empty()) return true;
        if (!line.empty() && line.front() == '#') {
            if (comments < kSettingsEntries)
                out.comments[comments++] = decodeLineCarrying(line, TextEncoding::Cp932);
        } else if (values < kSettingsEntries) {
            out.values[values++] = decodeLineCarrying(line, TextEncoding::Cp932);
        }
        return comments < kSettingsEntries || values < kSettingsEntries;
    });
    return out;
}

QByteArray settingsBytes(const std::array<QString, kSettingsEntries>& comments,
                         const QStringList& values) {
    QStringList lines;
    for (const QString& comment : comments) {
        if (comment.isEmpty()) break;
        lines << comment;
    }
    return joinLines(lines + values);
}

bool replaceFile(const QString& path, const QByteArray& bytes, const QString& records) {
    // Renaming would replace even a file the user marked read-only; writing such a file
    // directly fails, so leave it as it is.
    const QFileInfo existing(path);
    if (existing.exists() &&
        (!existing.isWritable() || !(existing.permissions() & QFileDevice::WriteOwner)))
        return false;
    // A planted link must not make the program write some other file: a link is written through
    // only to a regular file of the user's own, and never creates its missing target.
    return writeFileSafely(path, bytes, nullptr, LinkRule::OwnedOnly, records);
}

namespace {

// Root can write the installed folder too, and must not: every other user would start with
// root's settings, and removing the package would leave the file behind.
bool keptBesideProgram(const ProgramInfo& info) {
    return info.programDirWritable() && !info.runsInstalled();
}

}  // namespace

QString settingsFilePath(const ProgramInfo& info) {
    const QString beside = QDir(info.programDir()).filePath(kSettingsFileName);
    if (keptBesideProgram(info)) return beside;
    const QString own = QDir(info.userConfigDir()).filePath(kSettingsFileName);
    return QFileInfo::exists(own) ? own : beside;
}

QString settingsWritePath(const ProgramInfo& info) {
    if (keptBesideProgram(info)) return QDir(info.programDir()).filePath(kSettingsFileName);
    QDir().mkpath(info.userConfigDir());
    return QDir(info.userConfigDir()).filePath(kSettingsFileName);
}

SettingsLines loadSettings(const ProgramInfo& info) {
    ReadRefusal refusal = ReadRefusal::None;
    const QString readPath = settingsFilePath(info);
    std::optional<QByteArray> bytes = readAll(readPath, &refusal);
    const QString path = settingsWritePath(info);
    // The user's own file starts as the copy installed beside the program.
    if (bytes && readPath != path) replaceFile(path, *bytes);
    // Something that is not a settings file (a pipe, a device, a huge file) is left alone.
    const bool replaceable = refusal == ReadRefusal::Missing || refusal == ReadRefusal::Unreadable;
    if (!bytes && replaceable) {
        replaceFile(path, defaultSettingsBytes());
        bytes = readAll(path);
    }
    // A folder where the file can be neither read nor created: run on the defaults.
    return parseSettings(bytes ? *bytes : defaultSettingsBytes());
}

SettingsLines readSettings(const ProgramInfo& info) {
    const std::optional<QByteArray> bytes = readAll(settingsFilePath(info));
    return parseSettings(bytes ? *bytes : defaultSettingsBytes());
}
