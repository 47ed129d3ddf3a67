/*
 * Joins a range of document lines into one string, each after the margin. The preview takes
 * decoded lines and the editor takes the stored bytes through the carrying decoder.
 */
#include "state/pagetext.h"

#include <algorithm>

#include "document/textfile.h"
#include "state/document.h"

QString pageText(const Document& document, std::int64_t first, std::int64_t last, PageTextUse use,
                 QStringView margin) {
    const bool editor = use == PageTextUse::Editor;
    // With 120 lines, a page of 100 to 149 gives the editor 100 to 119.
    if (editor) last = std::min(last, document.totalLines - 1);
    QString text;
    if (last < first) return text;
    const auto lines = static_cast<qsizetype>(last - first + 1);
    text.reserve(lines * (margin.size() + 2) + lines * 100);
    for (std::int64_t i = first; i <= last; ++i) {
        if (editor && i > first) text += QLatin1String("\r\n");
        text += margin;
        text += editor ? decodeLineCarrying(document.bytes(i), document.store.encoding())
                       : document.line(i);
        if (!editor) text += QLatin1String("\r\n");
    }
    return text;
}
