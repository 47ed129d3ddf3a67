#include "windows/help/helpfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>

#include "platform/cp932.h"

namespace {

const QChar kOpen(u'【');
const QChar kClose(u'】');

// Reads the whole file; a read error ends the reading with what was read.
std::optional<QByteArray> readRegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

std::optional<QString> readHelpText(const QString& path) {
    std::optional<QByteArray> bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    // CR and LF never occur inside a two-byte character, so the lines can be cut after decoding.
    const QString decoded = cp932::decode(*bytes);
    QString text;
    text.reserve(decoded.size() + decoded.size() / 16);
    qsizetype lineStart = 0;
    const qsizetype n = decoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decoded.at(i);
        if (c != u'\r' && c != u'\n') continue;
        text.append(QStringView(decoded).mid(lineStart, i - lineStart));
        text.append(QLatin1String("\r\n"));
        if (c == u'\r' && i + 1 < n && decoded.at(i + 1) == u'\n') ++i;
        lineStart = i + 1;
    }
    if (lineStart < n) {
        text.append(QStringView(decoded).mid(lineStart));
        text.append(QLatin1String("\r\n"));
    }
    return text;
}

std::vector<HelpTopic> scanHelpTopics(const QString& text) {
    std::vector<HelpTopic> topics;
    // The caret starts at 1; it then stands on each heading found, and the step rule moves the
    // next search one character past it.
    qsizetype caret = 1;
    qsizetype lastPos = 0;
    bool isFirst = true;
    while (lastPos < text.size()) {
        const int step = (caret == lastPos && !isFirst) ? 1 : 0;
        const qsizetype p = text.indexOf(kOpen, caret + step);
        if (p < 0) break;
        const qsizetype close = text.indexOf(kClose, p);
        if (close < 0) break;  // no later bracket can be closed either
        topics.push_back({static_cast<int>(p), static_cast<int>(close - p + 1)});
        caret = p;
        lastPos = p;
        isFirst = false;
    }
    return topics;
}
