/*
 * Limits access to the store by totalLines: prepareRead() zeroes it, then finishRead() takes the
 * stored count or dropRead() empties the store.
 */
#include "state/document.h"

QString Document::line(std::int64_t i) const {
    return (i >= 0 && i < totalLines) ? store.line(i) : QString();
}

std::string_view Document::bytes(std::int64_t i) const {
    return (i >= 0 && i < totalLines) ? store.bytes(i) : std::string_view();
}

void Document::prepareRead(std::int64_t lines) {
    store.reset(lines, 0);
    totalLines = 0;
}

void Document::finishRead(const QString& path, bool stoppedEarly) {
    totalLines = store.size();
    loadTruncated = stoppedEarly;
    loadedFile = path;
}

void Document::dropRead() {
    store.clear();
    // loadedFile stays, but holds() is false at zero lines.
    totalLines = 0;
}
