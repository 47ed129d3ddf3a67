/*
 * Keeps what is printed in memory as documents, pages and lines, and throws the failures a test
 * has set up. The printing methods all go through record(), which opens a document at its first
 * line; endDoc() and killDoc() move it into documents and reset the position. beginJob() and
 * endJob() mark which stretch of documents belongs to a run.
 */
#include "recordingprinter.h"

#include <QStringList>

void RecordingPrinter::setPaperSize(int code) {
    if (refusedPaper.count(code))
        throw PrintFailure{kInvalidValueFailure, QStringLiteral("Invalid property value"),
                           QStringLiteral("zelv")};
    paperSize_ = code;
}

void RecordingPrinter::setOrientation(int code) {
    if (code != kPortrait && code != kLandscape)
        throw PrintFailure{kInvalidValueFailure, QStringLiteral("Invalid property value"),
                           QStringLiteral("zelv")};
    orientation_ = code;
}

void RecordingPrinter::ensureOpen() {
    if (open_) return;
    open_ = true;
    // Paper and orientation are copied here, so a change after the first line takes effect with
    // the next document.
    current_ = Document{paperSize_, orientation_, {Page{}}, false};
}

void RecordingPrinter::record(const QString& text, bool empty) {
    ++linesPrinted_;
    if (onLine) onLine(linesPrinted_);
    // Thrown after counting but before storing, so the failed line is on no page and the next one
    // prints.
    if (failAtLine && linesPrinted_ == failAtLine) throw failure;
    ensureOpen();
    const int height = static_cast<int>(fontSize_ * 20);
    // At 10 points a line takes 200 twips, so 80 lines fill 16000 and the 81st starts a new page.
    // A line taller than the page stays on an empty one.
    if (y_ + height > pageHeight && !current_.pages.back().lines.empty()) {
        current_.pages.push_back(Page{});
        y_ = 0;
    }
    current_.pages.back().lines.push_back({text, x_, y_, fontName_, fontSize_, empty});
    x_ = 0;
    y_ += height;
}

void RecordingPrinter::printLine(const QString& text) { record(text, false); }

void RecordingPrinter::printEmptyLine() { record(QString(), true); }

void RecordingPrinter::printTextBlock(const QString& text) {
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        x_ = 0;
        record(line, false);
    }
}

void RecordingPrinter::endDoc() {
    if (failOnEndDoc) throw failure;
    if (!open_) return;
    documents.push_back(current_);
    open_ = false;
    y_ = 0;
    x_ = 0;
}

void RecordingPrinter::killDoc() {
    if (!open_) return;
    current_.killed = true;
    documents.push_back(current_);
    open_ = false;
    y_ = 0;
    x_ = 0;
}

void RecordingPrinter::flush() {
    ++flushes;
    if (failOnFlush) {
        failOnFlush = false;
        throw failure;
    }
}

bool RecordingPrinter::handedOn() const {
    if (handOnPolls <= 0) return true;
    --handOnPolls;
    return false;
}

void RecordingPrinter::beginJob(const QString& title) {
    runs.push_back(Run{title, documents.size(), 0, false, false});
}

void RecordingPrinter::endJob() {
    // Closed before flush(), so a failure thrown there leaves the run ended.
    if (inRun()) {
        runs.back().ended = true;
        runs.back().endDocument = documents.size();
    }
    flush();
}

void RecordingPrinter::cancelJob() {
    if (inRun()) {
        runs.back().cancelled = true;
        runs.back().endDocument = documents.size();
    }
    killDoc();
}

QStringList RecordingPrinter::takeNotices() {
    QStringList out;
    out.swap(notices);
    return out;
}
