#include "windows/help/helpfile.h"

#include <QByteArray>

#include "document/textfile.h"
#include "platform/cp932.h"

namespace {

const QChar kOpen(u'【');
const QChar kClose(u'】');

// The help file is a few hundred kilobytes; anything far larger is not it.
constexpr std::int64_t kMaxHelpBytes = 16 << 20;

}  // namespace

std::optional<QString> readHelpText(const QString& path) {
    const std::optional<FileBytes> file = readRegularFile(path, kMaxHelpBytes);
    if (!file) return std::nullopt;
    // CR and LF never occur inside a two-byte character, so the lines can be cut after decoding.
    const QString decoded = cp932::decode(file->bytes);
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
