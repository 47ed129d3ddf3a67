#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include <QByteArray>
#include <QString>

#include "document/linestore.h"

// Text files as the program reads and writes them: only regular files are read, never more than
// asked for and never waiting on a pipe or a device; writes replace a file whole or not at all
// and keep its owner, mode, extended attributes and links; a file's bytes survive a round trip
// through the edit box even where they are not valid text.

// A file name as the system holds it (bytes) and as the program holds it (text). Linux names
// are bytes: those that are not valid UTF-8 are carried as characters of their own (see
// CarriedText), so that a name from the command line opens the very file it named.
QByteArray nativeName(const QString& path);
QString nameFromNative(const QByteArray& bytes);
// A path as Qt hands it back from a file dialog, where every byte that is not UTF-8 became
// U+FFFD, turned back into the name of the file it stands for: each such part of the path is
// looked up in its folder, and taken when exactly one entry there reads so. Other paths are
// returned unchanged.
QString nameOnDisk(const QString& reported);

// What identifies the content of a file at one moment: a save asks before it replaces a file
// that changed on disk since it was read.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names now; nothing when it does not exist.
std::optional<FileStamp> fileStamp(const QString& path);

// Whether a link is followed. The editor reads and writes where the user pointed it. A settings
// file is reached through a link only when the link itself and the regular file it ends at both
// belong to the user running the program; a link that another user could have planted (in a
// shared folder, or as root) is not followed, and a name that is not a link is opened without
// following one.
enum class LinkRule { Follow, OwnedOnly };

// A regular file opened for reading, without blocking (a FIFO opened meanwhile is refused, not
// waited on). fd is -1 when the open failed: error is then errno, or 0 with notRegular.
struct OpenedFile {
    int fd = -1;
    int error = 0;
    bool notRegular = false;
    FileStamp stamp;
};
OpenedFile openRegularFile(const QString& path, LinkRule links = LinkRule::Follow);

// The loader's words for a name that is not a regular file.
QString notRegularFileMessage(const QString& path);

// A whole regular file of at most maxBytes. Nothing when it cannot be read, is not a regular
// file or is larger: error (when given) then says why for the user.
struct FileBytes {
    QByteArray bytes;
    FileStamp stamp;
};
enum class ReadRefusal { None, Missing, NotRegular, TooLarge, Unreadable };
std::optional<FileBytes> readRegularFile(const QString& path, std::int64_t maxBytes,
                                         QString* error = nullptr, ReadRefusal* refusal = nullptr,
                                         LinkRule links = LinkRule::Follow);
// The first maxBytes of a regular file (all of a shorter one).
std::optional<QByteArray> readRegularFileStart(const QString& path, std::int64_t maxBytes);

// Writes bytes as the file's whole new content. A new file, or one whose owner, group, mode and
// extended attributes a copy can carry, is written to a temporary file in the same folder (a
// short name, so the longest names can be saved) and renamed over it. A file with several links,
// or whose metadata cannot be carried, or in a folder that cannot be written, is written in place
// over the same inode: its old content is first copied to a backup file, the file is emptied and
// written, and the backup goes once the new content is on disk (it stays, and error names it,
// only if even putting the old content back failed). A file the user may not write (marked
// read-only) is refused. Never replaces anything but a regular file and never creates a file
// through a dangling link. With a records folder, every temporary and backup file is recorded
// there while it exists (see takeUnfinishedSaves). False with error (for the user) when the file
// was not written.
bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error,
                     LinkRule links = LinkRule::Follow, const QString& records = QString());

// What saves cut short (the program killed, the machine stopped) left behind, found in the
// records folder of writeFileSafely: records of processes that still run are left alone. The
// temporary files of rename saves are removed; the backups of in-place saves stay where they are
// and are returned, so the user can be told. The records themselves go.
struct UnfinishedSave {
    QString target;
    QString backup;
};
std::vector<UnfinishedSave> takeUnfinishedSaves(const QString& records);

// The line end after each line of a file as it was read.
enum class LineEnd : std::uint8_t { None, CrLf, Lf, Cr };

// Calls `line(bytes, end)` for each line of the bytes, in order, until it returns false: CR LF,
// a lone CR and a lone LF each end a line; the last line, ended by nothing, comes with
// LineEnd::None, empty when the bytes end with a line end. CR and LF are never part of a
// two-byte character in either encoding, so the bytes are split before they are decoded.
template <class LineFn>
void forEachLine(std::string_view bytes, LineFn line) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        LineEnd end = c == '\r' ? LineEnd::Cr : LineEnd::Lf;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') end = LineEnd::CrLf;
        if (!line(std::string_view(bytes.data() + start, i - start), end)) return;
        if (end == LineEnd::CrLf) ++i;
        start = i + 1;
    }
    line(std::string_view(bytes.data() + start, bytes.size() - start), LineEnd::None);
}

// A file's text as the edit box shows it (CR LF between lines), with what is needed to write
// back exactly the bytes the user did not change: bytes that are no character of the encoding
// (a stray byte, NUL, a cut-off lead byte) are carried as characters of their own, and each
// line's own line end is remembered.
struct CarriedText {
    QString text;
    std::vector<LineEnd> ends;  // one per line; the last line's is None
};
CarriedText decodeCarrying(std::string_view bytes, TextEncoding encoding);
// Whether a character of such a text stands for a carried byte: it takes the byte's one column
// and shows as the placeholder of a byte that is no character.
constexpr bool isCarriedByte(char32_t c) { return c >= 0x10FD00 && c <= 0x10FDFF; }

// The bytes of a text of the box in an encoding: carried bytes go back as they came, lines that
// match the original (by position, or before and after the changed part) keep their own line
// end, other lines end with newEnd. unencodable (when given) becomes true when a character (one
// the user typed: everything read is carried) does not exist in the encoding; code page 932 then
// writes "?" for it.
QByteArray encodeCarrying(const QString& text, TextEncoding encoding, LineEnd newEnd,
                          const CarriedText* original = nullptr, bool* unencodable = nullptr);

// One line's text (no line end) and back, for files read and written line by line (Zelv.dat).
QString decodeLineCarrying(std::string_view bytes, TextEncoding encoding);
QByteArray encodeLineCarrying(const QString& line, TextEncoding encoding,
                              bool* unencodable = nullptr);
