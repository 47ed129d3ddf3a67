#include "windows/main/filedrop.h"

#include <cerrno>
#include <unistd.h>

#include <QFile>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "document/textfile.h"

namespace {

// The dropped file's name with its bytes: QUrl::toLocalFile would read the percent-escaped
// bytes as UTF-8 and lose those that are not.
QString localPath(const QUrl& url) {
    return nameFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

}  // namespace

std::optional<QString> droppedTextFile(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = localPath(urls.front());
    // Looked at as the program opens a document: a regular file only, never waiting on a pipe.
    const OpenedFile opened = openRegularFile(path);
    if (opened.notRegular || opened.error == ENOENT) return std::nullopt;
    QFile content;
    const bool readable =
        opened.fd >= 0 && content.open(opened.fd, QIODevice::ReadOnly, QFile::AutoCloseHandle);
    if (opened.fd >= 0 && !readable) ::close(opened.fd);
    // One that cannot be read is judged by its name; the load then says why it cannot be read.
    const QString name = urls.front().fileName();
    const QMimeDatabase types;
    const QMimeType type = readable ? types.mimeTypeForFileNameAndData(name, &content)
                                    : types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.inherits(QStringLiteral("text/plain"))) return std::nullopt;
    return path;
}
