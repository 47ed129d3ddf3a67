/*
 * Reads a folder through the POSIX calls and returns its entries sorted for display, each with its
 * raw bytes and a readable form of its name. listFolder gets the readable form from shownFileName
 * and sorts on it, while the bytes remain what opens the file. parseNameFilters turns a dialog's
 * filter text into matchers that test the readable form. The path helpers work on the path's text
 * alone and do not touch the disk.
 */
#include "platform/qt/folderlisting.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCollator>
#include <QDir>
#include <QStringDecoder>

#include "platform/cp932.h"

QString shownFileName(const QByteArray& name) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(name);
    if (!utf8.hasError()) return asUtf8;
    bool whole = false;
    const QString asCp932 = cp932::decode(name);
    // The decoding counts only when encoding it again gives the same bytes; otherwise the name
    // falls through to the marked UTF-8. The bytes 83 65 fail as UTF-8 and are shown as テ.
    if (!asCp932.contains(QChar(0xFFFD)) && cp932::encode(asCp932, &whole) == name && whole)
        return asCp932;
    return asUtf8;
}

namespace {

QDateTime modifiedAt(const struct stat& st) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

}  // namespace

std::optional<std::vector<FolderEntry>> listFolder(const QByteArray& folder, int* error) {
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir) {
        if (error) *error = errno;
        return std::nullopt;
    }
    // The descriptor belongs to dir and goes with closedir, so it must not be closed on its own.
    const int fd = ::dirfd(dir);
    std::vector<FolderEntry> entries;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name.startsWith('.')) continue;
        FolderEntry entry;
        entry.name = name;
        entry.shown = shownFileName(name);
        // When both calls below fail, the entry is still listed, as a file of size 0 without a
        // date.
        struct stat st {};
        // A link counts as what it points to; a broken one as the link itself.
        if (::fstatat(fd, d->d_name, &st, 0) == 0 ||
            ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.size = static_cast<std::int64_t>(st.st_size);
            entry.modified = modifiedAt(st);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts file2 before file10. Names that compare equal, such as A and a, are
    // ordered by their bytes, so the result does not depend on the order readdir gave.
    std::sort(entries.begin(), entries.end(), [&](const FolderEntry& a, const FolderEntry& b) {
        if (a.folder != b.folder) return a.folder;
        const int order = collator.compare(a.shown, b.shown);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

bool NameFilter::matches(const QString& shownName) const {
    if (expressions.empty()) return true;
    return std::any_of(expressions.begin(), expressions.end(),
                       [&](const QRegularExpression& e) { return e.match(shownName).hasMatch(); });
}

std::vector<NameFilter> parseNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    std::vector<NameFilter> filters;
    // "Text|*.txt|All|*.*" splits into four parts and gives two filters, at i = 0 and 2; a last
    // caption without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        NameFilter entry;
        entry.caption = parts[i];
        bool everyName = false;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            entry.patterns << pattern;
            // "*.*" means every file, README (no dot) among them.
            if (pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*"))
                everyName = true;
            else
                entry.expressions.push_back(
                    QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
        }
        // Cleared after the loop, so that "*.txt;*.*" matches every name whichever pattern comes
        // first.
        if (everyName) entry.expressions.clear();
        filters.push_back(std::move(entry));
    }
    return filters;
}

QByteArray parentFolder(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // Covers both "/a" (slash at 0) and a path without a slash (-1); the root is its own parent.
    if (slash <= 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray joinedPath(const QByteArray& folder, const QByteArray& name) {
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

QByteArray cleanedPath(const QByteArray& path) {
    // Latin-1 maps every byte to one character and back, so Qt's cleaning keeps the name's
    // bytes whatever they are.
    return QDir::cleanPath(QString::fromLatin1(path)).toLatin1();
}
