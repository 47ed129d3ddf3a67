#include "document/textfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "document/encoding.h"
#include "platform/cp932.h"

namespace {

// Reasons given when a file is not read or written.
const QString kNotRegularReason = QStringLiteral("通常のファイルではありません。");
const QString kTooLargeReason = QStringLiteral("ファイルが大きすぎます。");
const QString kReadOnlyReason = QStringLiteral("書き込みが禁止されているファイルです。");
const QString kForeignLinkReason = QStringLiteral("リンク先が自分のファイルではありません。");

// Names of the files a save puts beside its target: short, so that a target of the longest name
// the file system allows still has room, and recognisable in a listing.
constexpr const char* kTemporaryPrefix = ".zelv-tmp.";
constexpr const char* kBackupPrefix = ".zelv-bak.";
const QByteArray kTemporaryKind = QByteArrayLiteral("temporary");
const QByteArray kBackupKind = QByteArrayLiteral("backup");

// A byte that is no character of the file's encoding is carried through the edit box as a
// character of the last private-use plane, U+10FD00 + byte: it can occur in no code page 932
// text and in UTF-8 only as itself, which is then carried byte by byte too.
constexpr char16_t kCarryHigh = 0xDBFF;
constexpr char16_t kCarryLowBase = 0xDD00;

void appendCarried(QString& out, unsigned char byte) {
    out += QChar(kCarryHigh);
    out += QChar(static_cast<char16_t>(kCarryLowBase + byte));
}

bool isCarried(QStringView text, qsizetype i) {
    return text[i].unicode() == kCarryHigh && i + 1 < text.size() &&
           text[i + 1].unicode() >= kCarryLowBase && text[i + 1].unicode() <= kCarryLowBase + 0xFF;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

FileStamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Characters the edit box would not keep as they are: NUL, and the line and paragraph
// separators it turns into line breaks; and the carrying plane itself.
bool keptByEditBox(char32_t c) {
    return c != 0 && c != 0x2028 && c != 0x2029 && (c < 0x10FC00 || c > 0x10FFFF);
}

void decodeUtf8Line(std::string_view bytes, QString& out) {
    while (!bytes.empty()) {
        bool multiByte = false;
        const std::size_t valid = encoding::utf8ValidPrefix(bytes, multiByte);
        const QString run = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(valid));
        for (qsizetype i = 0; i < run.size(); ++i) {
            const bool pair = run[i].isHighSurrogate() && i + 1 < run.size();
            const char32_t c = pair ? QChar::surrogateToUcs4(run[i], run[i + 1]) : run[i].unicode();
            const qsizetype units = pair ? 2 : 1;
            if (keptByEditBox(c)) {
                out += run.mid(i, units);
            } else {
                for (char b : run.mid(i, units).toUtf8())
                    appendCarried(out, static_cast<unsigned char>(b));
            }
            i += units - 1;
        }
        bytes.remove_prefix(valid);
        if (bytes.empty()) break;
        appendCarried(out, static_cast<unsigned char>(bytes.front()));
        bytes.remove_prefix(1);
    }
}

// A character of code page 932 is kept only when it encodes back to the same bytes: the table
// maps some pairs (NEC and IBM duplicates) to characters that encode as another pair.
void decodeCp932Line(std::string_view bytes, QString& out) {
    const QString whole = cp932::decode(bytes);
    if (!whole.contains(QChar(0xFFFD)) &&
        cp932::encode(whole) == QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()))) {
        out += whole;
        return;
    }
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const std::size_t len = (cp932::isLeadByte(b) && i + 1 < bytes.size()) ? 2 : 1;
        const std::string_view unit = bytes.substr(i, len);
        const QString decoded = b == 0 ? QString() : cp932::decode(unit);
        bool ok = false;
        if (!decoded.isEmpty() && !decoded.contains(QChar(0xFFFD)) &&
            cp932::encode(decoded, &ok) == QByteArray(unit.data(), qsizetype(len)) && ok) {
            out += decoded;
            i += len;
        } else {
            appendCarried(out, b);
            ++i;
        }
    }
}

QByteArray lineEndBytes(LineEnd end) {
    switch (end) {
        case LineEnd::CrLf:
            return QByteArrayLiteral("\r\n");
        case LineEnd::Lf:
            return QByteArrayLiteral("\n");
        case LineEnd::Cr:
            return QByteArrayLiteral("\r");
        case LineEnd::None:
            break;
    }
    return {};
}

QList<QStringView> splitCrLf(QStringView text) { return text.split(u"\r\n"); }

// The line end for each line of text: kept from the original where the line is matched to one
// of its lines, newEnd elsewhere. With as many lines as before, lines match by position (the user
// changed text inside lines); otherwise the unchanged lines before and after the changed part
// match.
std::vector<LineEnd> lineEndsFor(const QList<QStringView>& lines, LineEnd newEnd,
                                 const CarriedText* original) {
    const qsizetype m = lines.size();
    std::vector<LineEnd> ends(static_cast<std::size_t>(m), newEnd);
    ends.back() = LineEnd::None;
    if (!original) return ends;
    const QList<QStringView> old = splitCrLf(original->text);
    const qsizetype n = old.size();
    if (n != static_cast<qsizetype>(original->ends.size())) return ends;
    auto oldEnd = [&](qsizetype j) { return original->ends[static_cast<std::size_t>(j)]; };
    if (m == n) {
        for (qsizetype i = 0; i + 1 < m; ++i) ends[std::size_t(i)] = oldEnd(i);
        return ends;
    }
    qsizetype prefix = 0;
    while (prefix < m && prefix < n && lines[prefix] == old[prefix]) ++prefix;
    qsizetype suffix = 0;
    while (suffix < m - prefix && suffix < n - prefix &&
           lines[m - 1 - suffix] == old[n - 1 - suffix])
        ++suffix;
    for (qsizetype i = 0; i < prefix && i + 1 < m; ++i) ends[std::size_t(i)] = oldEnd(i);
    for (qsizetype k = 1; k <= suffix; ++k) ends[std::size_t(m - k)] = oldEnd(n - k);
    ends.back() = LineEnd::None;
    return ends;
}

bool writeAll(int fd, const QByteArray& bytes, int& err);

// The folder part of a path, with its slash ("" for a bare name).
QByteArray folderOf(const QByteArray& path) { return path.left(path.lastIndexOf('/') + 1); }

// While a temporary or backup file of a save exists, a small file in the records folder names
// it, its kind and its target. The record's name starts with the process id, so a later start
// can tell the records of a process that ended from those of one still saving; it is on disk
// before the file it names is created, so no moment leaves that file unrecorded.
class SaveRecord {
public:
    SaveRecord() = default;
    ~SaveRecord() { drop(); }
    SaveRecord(const SaveRecord&) = delete;
    SaveRecord& operator=(const SaveRecord&) = delete;

    // Makes the record in folder, empty for now; the six random characters of its name, which
    // the file it will name takes too. Empty when no record could be made.
    QByteArray open(const QString& folder) {
        const QByteArray dir = nativeName(folder);
        ::mkdir(dir.constData(), 0700);
        QByteArray pattern = dir + '/' + QByteArray::number(::getpid()) + ".XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return {};
        ::close(fd);
        path_ = pattern;
        return pattern.right(6);
    }
    // What the record says; written in full before it counts.
    void name(const QByteArray& kind, const QByteArray& aside, const QByteArray& target) {
        aside_ = aside;
        target_ = target;
        mark(kind);
    }
    // The record of another kind, put in its place at once (a new file renamed over it), so
    // that it never reads half the one and half the other.
    void mark(const QByteArray& kind) {
        if (path_.isEmpty()) return;
        QByteArray pattern = path_ + ".XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return;
        int err = 0;
        const bool written =
            writeAll(fd, kind + '\n' + aside_ + '\n' + target_ + '\n', err) && ::fsync(fd) == 0;
        if (::close(fd) == 0 && written && ::rename(pattern.constData(), path_.constData()) == 0)
            return;
        ::unlink(pattern.constData());
    }
    void drop() {
        if (!path_.isEmpty()) ::unlink(path_.constData());
        path_.clear();
    }

private:
    QByteArray path_, aside_, target_;
};

// Creates a file of a short name (prefix + six random characters) in folder (which ends with its
// slash, or is empty for the working folder), for target; its path in asidePath. With a records
// folder the record comes first.
int createAside(const QByteArray& folder, const char* prefix, const QByteArray& kind,
                const QByteArray& target, const QString& records, SaveRecord& record,
                QByteArray& asidePath) {
    const QByteArray random = records.isEmpty() ? QByteArray() : record.open(records);
    if (random.isEmpty()) {
        QByteArray pattern = folder + prefix + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) asidePath = pattern;
        return fd;
    }
    const QByteArray path = folder + prefix + random;
    record.name(kind, path, target);
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int err = errno;
        record.drop();
        errno = err;
        return -1;
    }
    asidePath = path;
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes, int& err) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool readAllFrom(int fd, QByteArray& bytes, std::int64_t limit, int& err) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) return true;
        const qsizetype room = static_cast<qsizetype>(limit - bytes.size());
        bytes.append(buffer, std::min<qsizetype>(n, room));
        if (bytes.size() >= limit) return true;
    }
}

// Copies every extended attribute of one open file to another (ACLs and security labels are
// extended attributes too). False when one could not be copied.
bool copyExtendedAttributes(int from, int to) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    QByteArray names(size, '\0');
    const ssize_t got = ::flistxattr(from, names.data(), static_cast<std::size_t>(size));
    if (got < 0) return false;
    for (const QByteArray& name : names.left(got).split('\0')) {
        if (name.isEmpty()) continue;
        const ssize_t valueSize = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (valueSize < 0) return false;
        QByteArray value(valueSize, '\0');
        if (::fgetxattr(from, name.constData(), value.data(), value.size()) != valueSize ||
            ::fsetxattr(to, name.constData(), value.constData(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// The process's file creation mask, read without changing it: umask() would set it for every
// thread for a moment.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

enum class TempOutcome { Written, UseInPlace, Failed };

// The write through a temporary file renamed over the target. existing: the target's state, or
// nothing for a new file.
TempOutcome writeThroughTemporary(const QByteArray& target, const QByteArray& bytes,
                                  const struct stat* existing, const QString& records, int& err) {
    QByteArray temp;
    SaveRecord record;
    const int fd = createAside(folderOf(target), kTemporaryPrefix, kTemporaryKind, target, records,
                               record, temp);
    if (fd < 0) {
        err = errno;
        // A folder the user cannot write may still hold a file they can.
        return existing && (err == EACCES || err == EPERM) ? TempOutcome::UseInPlace
                                                           : TempOutcome::Failed;
    }
    auto fail = [&](TempOutcome outcome) {
        ::close(fd);
        ::unlink(temp.constData());
        return outcome;
    };
    if (!writeAll(fd, bytes, err)) return fail(TempOutcome::Failed);
    if (existing) {
        // Owner first: a change of owner clears the set-user and set-group bits.
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(fd, existing->st_uid, existing->st_gid) != 0)
            return fail(TempOutcome::UseInPlace);
        if (::fchmod(fd, existing->st_mode & 07777) != 0) return fail(TempOutcome::UseInPlace);
        const int source =
            ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
        const bool copied = source >= 0 && copyExtendedAttributes(source, fd);
        if (source >= 0) ::close(source);
        if (!copied) return fail(TempOutcome::UseInPlace);
    } else {
        ::fchmod(fd, 0666 & ~processUmask());
    }
    if (::fsync(fd) != 0) {
        err = errno;
        return fail(TempOutcome::Failed);
    }
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return TempOutcome::Failed;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        err = errno;
        ::unlink(temp.constData());
        return TempOutcome::Failed;
    }
    return TempOutcome::Written;
}

// A file for the copy of the old content for the in-place write: beside the file when the folder
// allows it, else in the records folder or the temporary folder. -1 when none could be made
// (the content is then held in memory only). Until the copy is whole the record calls it a
// temporary file, to be removed after a kill: the file itself has not been touched yet.
int makeBackupFile(const QByteArray& target, const QString& records, SaveRecord& record,
                   QByteArray& path) {
    int fd =
        createAside(folderOf(target), kBackupPrefix, kTemporaryKind, target, records, record, path);
    for (const QString& folder : {records, QDir::tempPath()}) {
        if (fd >= 0 || folder.isEmpty()) continue;
        ::mkdir(nativeName(folder).constData(), 0700);
        fd = createAside(nativeName(folder) + '/', kBackupPrefix, kTemporaryKind, target, records,
                         record, path);
    }
    if (fd >= 0) ::fchmod(fd, 0600);
    return fd;
}

bool writeBackup(int fd, const QByteArray& old) {
    int err = 0;
    const bool ok = writeAll(fd, old, err) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// Empties the file first: a write cut short then leaves a shorter file, never the new text
// followed by the tail of the old one.
bool overwrite(int fd, const QByteArray& bytes, int& err) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes, err) ||
        ::fsync(fd) != 0) {
        if (err == 0) err = errno;
        return false;
    }
    return true;
}

// The write over the same inode: links, owner, mode and attributes stay as they are. The old
// content is in a backup on disk before the file is touched, and stays there until the new
// content is.
bool writeInPlace(const QByteArray& target, const struct stat& expected, const QByteArray& bytes,
                  const QString& records, QString* error) {
    const int fd =
        ::open(target.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (error) *error = systemError(errno);
        return false;
    }
    auto fail = [&](const QString& reason) {
        ::close(fd);
        if (error) *error = reason;
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != expected.st_ino ||
        st.st_dev != expected.st_dev)
        return fail(kNotRegularReason);
    QByteArray old;
    int err = 0;
    if (!readAllFrom(fd, old, std::numeric_limits<std::int64_t>::max(), err))
        return fail(systemError(err));
    // With no place for a backup at all the old content is held in memory only, as a failed
    // write still puts it back; only a kill during the write would then lose it.
    QByteArray backup;
    SaveRecord record;
    const int backupFd = makeBackupFile(target, records, record, backup);
    if (backupFd >= 0 && !writeBackup(backupFd, old)) {
        ::unlink(backup.constData());
        backup.clear();
    }
    if (backupFd < 0) backup.clear();
    if (!backup.isEmpty()) record.mark(kBackupKind);
    // Room first, without changing the file's size, so that a full disk refuses the write before
    // the file is touched.
    if (bytes.size() > old.size()) {
        const int r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) == 0 ? 0 : errno;
        if (r != 0 && r != EOPNOTSUPP && r != ENOSYS) {
            if (!backup.isEmpty()) ::unlink(backup.constData());
            return fail(systemError(r));
        }
    }
    if (overwrite(fd, bytes, err)) {
        ::close(fd);
        if (!backup.isEmpty()) ::unlink(backup.constData());
        return true;
    }
    int restoreErr = 0;
    const bool restored = overwrite(fd, old, restoreErr);
    ::close(fd);
    if (restored && !backup.isEmpty()) ::unlink(backup.constData());
    if (error) {
        *error = systemError(err);
        if (!restored && !backup.isEmpty())
            *error += QStringLiteral("\r\n元の内容は ") + nameFromNative(backup) +
                      QStringLiteral(" に残っています。");
    }
    return false;
}

// Whether a name that is a link may be followed under the rule: the link and the regular file it
// ends at both the user's own. st is the link's own state.
bool mayFollow(const QByteArray& native, const struct stat& link, LinkRule links) {
    if (links == LinkRule::Follow) return true;
    struct stat target {};
    return link.st_uid == ::geteuid() && ::stat(native.constData(), &target) == 0 &&
           S_ISREG(target.st_mode) && target.st_uid == ::geteuid();
}

}  // namespace

QByteArray nativeName(const QString& path) { return encodeLineCarrying(path, TextEncoding::Utf8); }

QString nameFromNative(const QByteArray& bytes) {
    return decodeLineCarrying(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                              TextEncoding::Utf8);
}

namespace {

constexpr QChar kReplacement(0xFFFD);

// The entry of the folder whose name Qt would show as `shown`; empty unless there is one only.
QString entryShownAs(const QString& folder, const QString& shown) {
    DIR* dir = ::opendir(nativeName(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
    if (!dir) return QString();
    QString found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QString::fromUtf8(name) != shown) continue;
        found = nameFromNative(name);
        ++matches;
    }
    ::closedir(dir);
    return matches == 1 ? found : QString();
}

}  // namespace

QString nameOnDisk(const QString& reported) {
    if (!reported.contains(kReplacement)) return reported;
    const QStringList parts = reported.split(QLatin1Char('/'));
    QString path = parts.front();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString onDisk =
            parts[i].contains(kReplacement) ? entryShownAs(path, parts[i]) : QString();
        path += QLatin1Char('/') + (onDisk.isEmpty() ? parts[i] : onDisk);
    }
    return path;
}

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat st {};
    if (::stat(nativeName(path).constData(), &st) != 0) return std::nullopt;
    return stampOf(st);
}

OpenedFile openRegularFile(const QString& path, LinkRule links) {
    OpenedFile opened;
    const QByteArray native = nativeName(path);
    struct stat st {};
    int noFollow = 0;
    bool throughLink = false;
    if (links == LinkRule::OwnedOnly) {
        if (::lstat(native.constData(), &st) != 0) {
            opened.error = errno;
            return opened;
        }
        if (S_ISLNK(st.st_mode) && !mayFollow(native, st, links)) {
            opened.notRegular = true;
            return opened;
        }
        throughLink = S_ISLNK(st.st_mode);
        if (!throughLink) noFollow = O_NOFOLLOW;
    }
    // Refused before the open, which could otherwise wait for a writer or start a device.
    if (::stat(native.constData(), &st) != 0) {
        opened.error = errno;
        return opened;
    }
    if (!S_ISREG(st.st_mode)) {
        opened.notRegular = true;
        return opened;
    }
    const int fd =
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    if (fd < 0) {
        opened.error = errno == ELOOP ? 0 : errno;
        opened.notRegular = errno == ELOOP;
        return opened;
    }
    // It may have been replaced by something else between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (throughLink && st.st_uid != ::geteuid())) {
        ::close(fd);
        opened.notRegular = true;
        return opened;
    }
    opened.fd = fd;
    opened.stamp = stampOf(st);
    return opened;
}

QString notRegularFileMessage(const QString& path) {
    return path + QStringLiteral("は通常のファイルではないため、読み込めません。");
}

std::optional<FileBytes> readRegularFile(const QString& path, std::int64_t maxBytes, QString* error,
                                         ReadRefusal* refusal, LinkRule links) {
    auto refuse = [&](ReadRefusal why, const QString& text) {
        if (refusal) *refusal = why;
        if (error) *error = text;
        return std::nullopt;
    };
    const OpenedFile opened = openRegularFile(path, links);
    if (opened.notRegular) return refuse(ReadRefusal::NotRegular, notRegularFileMessage(path));
    if (opened.fd < 0)
        return refuse(opened.error == ENOENT ? ReadRefusal::Missing : ReadRefusal::Unreadable,
                      systemError(opened.error));
    if (opened.stamp.size > maxBytes) {
        ::close(opened.fd);
        return refuse(ReadRefusal::TooLarge, kTooLargeReason);
    }
    FileBytes file;
    file.stamp = opened.stamp;
    file.bytes.reserve(static_cast<qsizetype>(opened.stamp.size));
    int err = 0;
    // One byte more than allowed tells a file that grew meanwhile.
    const bool read = readAllFrom(opened.fd, file.bytes, maxBytes + 1, err);
    ::close(opened.fd);
    if (!read) return refuse(ReadRefusal::Unreadable, systemError(err));
    if (file.bytes.size() > maxBytes) return refuse(ReadRefusal::TooLarge, kTooLargeReason);
    if (refusal) *refusal = ReadRefusal::None;
    return file;
}

std::optional<QByteArray> readRegularFileStart(const QString& path, std::int64_t maxBytes) {
    const OpenedFile opened = openRegularFile(path);
    if (opened.fd < 0) return std::nullopt;
    QByteArray bytes;
    int err = 0;
    const bool read = readAllFrom(opened.fd, bytes, maxBytes, err);
    ::close(opened.fd);
    if (!read) return std::nullopt;
    return bytes;
}

bool writeFileSafely(const QString& path, const QByteArray& bytes, QString* error, LinkRule links,
                     const QString& records) {
    auto refuse = [&](const QString& text) {
        if (error) *error = text;
        return false;
    };
    QByteArray target = nativeName(path);
    struct stat st {};
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT) return refuse(systemError(errno));
    if (exists && S_ISLNK(st.st_mode)) {
        if (!mayFollow(target, st, links)) return refuse(kForeignLinkReason);
        char resolved[PATH_MAX];
        if (!::realpath(target.constData(), resolved))
            return refuse(QStringLiteral("リンク先のファイルがありません。"));
        target = resolved;
        if (::lstat(target.constData(), &st) != 0) return refuse(systemError(errno));
    }
    if (exists && !S_ISREG(st.st_mode)) return refuse(kNotRegularReason);
    // Renaming over a file needs only the folder's permission: a file the user marked read-only
    // would be replaced without a word.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return refuse(errno == EROFS ? systemError(errno) : kReadOnlyReason);

    int err = 0;
    if (!exists || st.st_nlink <= 1) {
        switch (writeThroughTemporary(target, bytes, exists ? &st : nullptr, records, err)) {
            case TempOutcome::Written:
                return true;
            case TempOutcome::Failed:
                return refuse(systemError(err));
            case TempOutcome::UseInPlace:
                break;
        }
    }
    return writeInPlace(target, st, bytes, records, error);
}

namespace {

// One record's three lines: kind, the file beside the target, the target.
struct Record {
    QByteArray kind, aside, target;
};

std::optional<Record> readRecord(const QByteArray& path) {
    const std::optional<QByteArray> bytes = readRegularFileStart(nameFromNative(path), 65536);
    if (!bytes) return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.size() < 3) return std::nullopt;
    return Record{lines[0], lines[1], lines[2]};
}

bool processRuns(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// Only a file of the name a save gives is ever removed: a record edited by hand cannot make the
// program delete something else.
bool namedAsTemporary(const QByteArray& aside) {
    const QByteArray name = aside.mid(aside.lastIndexOf('/') + 1);
    return name.startsWith(kTemporaryPrefix) || name.startsWith(kBackupPrefix);
}

}  // namespace

std::vector<UnfinishedSave> takeUnfinishedSaves(const QString& records) {
    std::vector<UnfinishedSave> left;
    const QDir dir(records);
    // Records never start with a dot; backups that could go nowhere else do, and stay.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        const pid_t pid = static_cast<pid_t>(name.section(QLatin1Char('.'), 0, 0).toLongLong());
        if (processRuns(pid)) continue;
        const QByteArray recordPath = nativeName(dir.filePath(name));
        const std::optional<Record> record = readRecord(recordPath);
        struct stat st {};
        const bool asideThere =
            record && ::lstat(record->aside.constData(), &st) == 0 && S_ISREG(st.st_mode);
        if (asideThere && record->kind == kTemporaryKind && namedAsTemporary(record->aside))
            ::unlink(record->aside.constData());
        else if (asideThere && record->kind == kBackupKind)
            left.push_back({nameFromNative(record->target), nameFromNative(record->aside)});
        ::unlink(recordPath.constData());
    }
    return left;
}

CarriedText decodeCarrying(std::string_view bytes, TextEncoding encoding) {
    CarriedText out;
    out.text.reserve(static_cast<qsizetype>(bytes.size() + bytes.size() / 16));
    forEachLine(bytes, [&](std::string_view line, LineEnd end) {
        if (encoding == TextEncoding::Utf8)
            decodeUtf8Line(line, out.text);
        else
            decodeCp932Line(line, out.text);
        out.ends.push_back(end);
        if (end != LineEnd::None) out.text += QLatin1String("\r\n");
        return true;
    });
    return out;
}

QString decodeLineCarrying(std::string_view bytes, TextEncoding encoding) {
    QString out;
    if (encoding == TextEncoding::Utf8)
        decodeUtf8Line(bytes, out);
    else
        decodeCp932Line(bytes, out);
    return out;
}

QByteArray encodeLineCarrying(const QString& line, TextEncoding encoding, bool* unencodable) {
    QByteArray out;
    const QStringView view(line);
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end <= runStart) return;
        const QString run = view.mid(runStart, end - runStart).toString();
        if (encoding == TextEncoding::Utf8) {
            out += run.toUtf8();
            return;
        }
        bool ok = true;
        out += cp932::encode(run, &ok);
        if (!ok && unencodable) *unencodable = true;
    };
    for (qsizetype i = 0; i < view.size(); ++i) {
        if (!isCarried(view, i)) continue;
        flushRun(i);
        out += static_cast<char>(view[i + 1].unicode() - kCarryLowBase);
        ++i;
        runStart = i + 1;
    }
    flushRun(view.size());
    return out;
}

QByteArray encodeCarrying(const QString& text, TextEncoding encoding, LineEnd newEnd,
                          const CarriedText* original, bool* unencodable) {
    const QList<QStringView> lines = splitCrLf(text);
    const std::vector<LineEnd> ends = lineEndsFor(lines, newEnd, original);
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += encodeLineCarrying(lines[i].toString(), encoding, unencodable);
        out += lineEndBytes(ends[std::size_t(i)]);
    }
    return out;
}
