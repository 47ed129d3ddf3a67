#include "platform/qt/qtprinter.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/cp932.h"
#include "platform/qt/fontascent.h"
#include "platform/qt/printspooler.h"

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr double kTwipsPerPoint = 20;
constexpr double kMarginMm = 5;

const QString kSource = QStringLiteral("zelv");
constexpr const char* kPrinterFont = "IPAGothic";

// The papers by their PWG media names, as a destination is asked for them: B4 and B5 are the
// JIS sizes.
struct PaperCode {
    int code;
    QPageSize::PageSizeId id;
    const char* media;
};
constexpr PaperCode kPapers[] = {
    {kPaperA3, QPageSize::A3, "iso_a3_297x420mm"},
    {kPaperA4, QPageSize::A4, "iso_a4_210x297mm"},
    {kPaperB4, QPageSize::JisB4, "jis_b4_257x364mm"},
    {kPaperB5, QPageSize::JisB5, "jis_b5_182x257mm"},
};
// The destination's own default size when it is none of the four.
constexpr int kPaperDestinationDefault = 0;

// The installed fonts that stand for the names the program uses.
struct FontSubstitute {
    const char* name;
    const char* family;
};
constexpr FontSubstitute kSubstitutes[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
};

QString substituteOf(const QString& name) {
    for (const FontSubstitute& s : kSubstitutes)
        if (name == QString::fromUtf8(s.name)) return QString::fromLatin1(s.family);
    return QString();
}

PrintFailure refused(const QString& what) {
    return PrintFailure{kInvalidValueFailure, QStringLiteral("無効なプロパティ値です: ") + what,
                        kSource};
}

}  // namespace

QString QtPrinter::defaultPdfFolder() {
    const QString env = qEnvironmentVariable("ZELV_PDF_DIR");
    if (!env.isEmpty()) return env;
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return docs + QStringLiteral("/Zelv");
}

QtPrinter::QtPrinter() : QtPrinter(Options{}) {}

QtPrinter::QtPrinter(Options options) : options_(std::move(options)) {
    pdfFolder_ = options_.pdfFolder.isEmpty() ? defaultPdfFolder() : options_.pdfFolder;
    server_ = CupsServer::current();
    startLookup();

    // The printer's own font: one whose half-width characters are half as wide as its
    // full-width ones, so that a line of the width the paper allows fits its printable width
    // whatever it holds (a Latin fixed-pitch font, at 0.6 em a column, would not).
    fontName_ = QString::fromLatin1(kPrinterFont);
    fontSize_ = 12;

    // The table of character widths the pages are laid out with takes milliseconds to make: made
    // while the program goes on with its start, it is ready when the first page is drawn.
    widths_ = std::async(std::launch::async, [] { cp932::bmpColumns(); });

    spooler_ = std::make_unique<PrintSpooler>(server_, options_.queueLimit);
    spooler_->removeLeftovers(pdfFolder_);
}

QtPrinter::~QtPrinter() {
    if (!spooler_) return;
    if (inRun_) spooler_->endRun();
    spooler_->waitIdle();
}

QtPrinter::Resolved QtPrinter::lookUp(const CupsServer& server, const QString& chosen,
                                      bool forcePdf) {
    Resolved r;
    r.list = cupsDestinations(server);
    r.listed = true;
    r.list.push_back(PrintDestination{kPdfDestination, r.list.size() == 0});
    if (forcePdf || chosen == kPdfDestination) return r;
    std::unique_ptr<CupsDestination> dest;
    // A server that gave no list does not answer: asking it again would only wait again.
    if (r.list.size() > 1) dest = CupsDestination::open(server, chosen);
    if (!dest && !chosen.isEmpty()) {
        r.fellBack = true;
        if (r.list.size() > 1) dest = CupsDestination::open(server, QString());
    }
    if (!dest) return r;
    r.queue = dest->name();
    r.listsMedia = dest->listsMedia();
    for (const PaperCode& p : kPapers)
        if (dest->offersMedia(p.media)) r.offered.push_back(p.code);
    if (const auto media = dest->defaultMedia()) {
        r.defaultMedia = media->first;
        r.defaultSize = QPageSize(media->second, QPageSize::Millimeter);
        for (const PaperCode& p : kPapers)
            if (QPageSize(p.id).isEquivalentTo(r.defaultSize)) r.defaultSize = QPageSize(p.id);
    }
    r.twoSided = dest->printsTwoSided();
    r.saved = dest->savedOptions();
    return r;
}

void QtPrinter::startLookup() const {
    // A printer that writes one PDF file or stream never prints to a destination nor lists
    // them: asking the server would only hold its first page (a print server that does not
    // answer, for seconds).
    if (!options_.pdfFile.isEmpty() || options_.pdfStream >= 0) {
        known_ = Resolved{};
        known_.list.push_back(PrintDestination{kPdfDestination, true});
        known_.listed = true;
        return;
    }
    poll();
    if (pending_.valid()) overtaken_.push_back(std::move(pending_));
    pending_ = std::async(std::launch::async, &QtPrinter::lookUp, server_, chosen_, pdfOnly());
}

void QtPrinter::poll() const {
    using namespace std::chrono_literals;
    if (pending_.valid() && pending_.wait_for(0s) == std::future_status::ready)
        known_ = pending_.get();
    std::erase_if(overtaken_, [](std::future<Resolved>& f) {
        return f.wait_for(0s) == std::future_status::ready;
    });
}

const QtPrinter::Resolved& QtPrinter::resolved() const {
    if (pending_.valid()) known_ = pending_.get();
    return known_;
}

bool QtPrinter::destinationsPending() const {
    poll();
    return pending_.valid();
}

std::vector<PrintDestination> QtPrinter::destinations() const {
    poll();
    std::vector<PrintDestination> list = known_.list;
    if (!known_.listed) {
        // Nothing heard from the server yet: what is known is the choice and the PDF files.
        if (!chosen_.isEmpty() && chosen_ != kPdfDestination)
            list.push_back(PrintDestination{chosen_, false});
        list.push_back(PrintDestination{kPdfDestination, false});
    }
    return list;
}

void QtPrinter::refreshDestinations() {
    poll();
    if (!pending_.valid()) startLookup();
}

void QtPrinter::chooseDestination(const QString& name) {
    chosen_ = name;
    startLookup();
}

int QtPrinter::paperSize() const {
    if (paperSize_) return *paperSize_;
    const QPageSize own = resolved().defaultSize;
    for (const PaperCode& p : kPapers)
        if (QPageSize(p.id).isEquivalentTo(own)) return p.code;
    return kPaperDestinationDefault;
}

QPageSize QtPrinter::pageSizeOf(int code) const {
    for (const PaperCode& p : kPapers)
        if (p.code == code) return QPageSize(p.id);
    return resolved().defaultSize;
}

QString QtPrinter::mediaOf(int code) const {
    for (const PaperCode& p : kPapers)
        if (p.code == code) return QString::fromLatin1(p.media);
    return resolved().defaultMedia;
}

bool QtPrinter::supports(int code) const {
    // A queue that lists no sizes at all (a raw queue) takes whatever it is sent.
    const Resolved& r = resolved();
    return r.queue.isEmpty() || !r.listsMedia ||
           std::find(r.offered.begin(), r.offered.end(), code) != r.offered.end();
}

void QtPrinter::setPaperSize(int code) {
    const bool known = code == kPaperDestinationDefault ||
                       std::any_of(std::begin(kPapers), std::end(kPapers),
                                   [code](const PaperCode& p) { return p.code == code; });
    if (!known) throw refused(QStringLiteral("PaperSize %1").arg(code));
    if (code != kPaperDestinationDefault && !supports(code)) throw refused(pageSizeOf(code).name());
    paperSize_ = code;
}

void QtPrinter::setOrientation(int code) {
    if (code != kPortrait && code != kLandscape)
        throw refused(QStringLiteral("Orientation %1").arg(code));
    orientation_ = code;
}

QSizeF QtPrinter::printableTwips() const {
    QSizeF points = pageSizeOf(paperSize()).size(QPageSize::Point);
    if (orientation_ == kLandscape) points.transpose();
    const double margin = kMarginMm / 25.4 * 72;
    return QSizeF((points.width() - 2 * margin) * kTwipsPerPoint,
                  (points.height() - 2 * margin) * kTwipsPerPoint);
}

int QtPrinter::pageWidth() const { return static_cast<int>(printableTwips().width()); }

void QtPrinter::throwPendingFailure() {
    if (std::optional<PrintFailure> f = spooler_->takeFailure()) throw *f;
}

void QtPrinter::ensureOpen() {
    if (open_) return;
    throwPendingFailure();
    script_ = PrintScript();
    script_.title = title_.isEmpty() ? QStringLiteral("Zelv") : title_;
    script_.pageSize = pageSizeOf(paperSize());
    script_.orientation =
        orientation_ == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    script_.marginsMm = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    script_.pages.emplace_back();
    placed_.clear();
    fontIndexes_.clear();
    fontMetrics_.clear();
    lastFont_ = -1;
    pageHeight_ = static_cast<int>(printableTwips().height());
    pageUsed_ = false;
    open_ = true;
}

int QtPrinter::fontIndex() {
    // Every line asks: most ask for the font of the line before.
    if (lastFont_ >= 0 && fontSize_ == lastFontSize_ && fontName_ == lastFontName_)
        return lastFont_;
    const auto key = std::make_pair(fontName_, fontSize_);
    auto it = fontIndexes_.find(key);
    if (it == fontIndexes_.end()) {
        const int index = static_cast<int>(script_.fonts.size());
        script_.fonts.push_back(ScriptFont{fontName_, substituteOf(fontName_), fontSize_});
        fontMetrics_.push_back(measure(script_.fonts.back()));
        it = fontIndexes_.emplace(key, index).first;
    }
    lastFont_ = it->second;
    lastFontName_ = fontName_;
    lastFontSize_ = fontSize_;
    return lastFont_;
}

QtPrinter::Metrics QtPrinter::measure(const ScriptFont& f) {
    const auto key = std::make_pair(f.family, f.points);
    auto it = metrics_.find(key);
    if (it != metrics_.end()) return it->second;
    // Fonts are measured at the device resolution of the output: 1440 dots per inch, so one
    // dot is one twip.
    const double pixels = f.points * kTwipsPerInch / 72.0;
    const std::optional<double> ascent = fontAscent(familiesOf(f), pixels);
    // Lines are set solid, one em apart: the paper table's lines per page are those of fonts
    // whose height is their size (66 lines of 12 points and the start line fill an A4 sheet),
    // while the IPA fonts report a taller box. The baseline sits at the font's ascent.
    const int em = static_cast<int>(std::lround(f.points * kTwipsPerPoint));
    Metrics m{em, static_cast<int>(std::lround(std::min<double>(ascent.value_or(em), em)))};
    return metrics_.emplace(key, m).first->second;
}

void QtPrinter::emitLine(const QString& text, bool draw, bool mayBreakPage) {
    ensureOpen();
    const int font = fontIndex();
    const Metrics m = fontMetrics_[static_cast<size_t>(font)];
    // A text block that would pass the bottom of the printable area goes on on a new page of
    // the same document.
    if (mayBreakPage && pageUsed_ && y_ + m.height > pageHeight_) {
        script_.pages.emplace_back();
        placed_.clear();
        y_ = 0;
    }
    int index = -1;
    if (draw && !text.isEmpty()) {
        index = static_cast<int>(script_.pages.back().size());
        script_.pages.back().push_back(ScriptLine{x_, y_ + m.ascent, font, text});
    }
    placed_.push_back(PlacedLine{index, y_, m.ascent, m.height});
    pageUsed_ = true;
    x_ = 0;
    y_ += m.height;
}

void QtPrinter::fitLastPage() {
    // A page of single lines is one sheet: when its lines (the start line, the document's lines
    // and the page number) are more than the printable height holds one font size apart, they
    // move closer together, the type keeping its size.
    int bottom = 0;
    for (const PlacedLine& l : placed_) bottom = std::max(bottom, l.top + l.height);
    if (bottom <= pageHeight_) return;
    double scale = 1;
    for (const PlacedLine& l : placed_)
        if (l.top > 0) scale = std::min(scale, double(pageHeight_ - l.height) / l.top);
    scale = std::max(scale, 0.0);
    std::vector<ScriptLine>& lines = script_.pages.back();
    for (const PlacedLine& l : placed_)
        if (l.line >= 0)
            lines[static_cast<size_t>(l.line)].baseline =
                static_cast<int>(std::floor(l.top * scale)) + l.ascent;
}

void QtPrinter::printLine(const QString& text) { emitLine(text, true, false); }

void QtPrinter::printEmptyLine() { emitLine(QString(), false, false); }

void QtPrinter::printTextBlock(const QString& text) {
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        x_ = 0;
        emitLine(line, true, true);
    }
}

void QtPrinter::beginJob(const QString& title) {
    if (inRun_) spooler_->endRun();
    killDoc();
    // The destination as it is now: a queue removed since the last look-up is not printed to.
    startLookup();
    const Resolved& r = resolved();
    if (r.fellBack)
        notices_ << QStringLiteral("プリンタ %1 が見つかりません。%2 に印刷します。")
                        .arg(chosen_, r.queue.isEmpty() ? kPdfDestination : r.queue);
    spooler_->beginRun(runOf(title, r.queue));
    runToFile_ = r.queue.isEmpty();
    inRun_ = true;
    implicitRun_ = false;
}

PrintSpooler::Run QtPrinter::runOf(const QString& title, const QString& queue) const {
    return PrintSpooler::Run{
        title, queue, pdfFolder_, jobOptions_, options_.pdfFile, options_.pdfStream};
}

bool QtPrinter::pdfOnly() const {
    return options_.forcePdf || !options_.pdfFile.isEmpty() || options_.pdfStream >= 0;
}

void QtPrinter::ensureRun() {
    if (inRun_) return;
    // Documents ended outside a run form one of their own.
    const Resolved& r = resolved();
    spooler_->beginRun(runOf(QStringLiteral("Zelv"), r.queue));
    runToFile_ = r.queue.isEmpty();
    inRun_ = true;
    implicitRun_ = true;
}

void QtPrinter::endJob() {
    // A page begun but not ended is not part of the run.
    killDoc();
    if (inRun_) spooler_->endRun();
    inRun_ = false;
    spooler_->waitIdle();
    takeFinishedFile();
    throwPendingFailure();
}

void QtPrinter::endUnfinishedJob() {
    if (inRun_ && runToFile_) {
        cancelJob();
        return;
    }
    try {
        endJob();
    } catch (const PrintFailure&) {
    }
}

void QtPrinter::cancelJob() {
    killDoc();
    // Not waited for: a scheduler that has stopped answering must not hold the window.
    if (inRun_) spooler_->cancelRun();
    inRun_ = false;
    spooler_->takeFailure();
}

void QtPrinter::takeFinishedFile() {
    if (std::optional<QString> file = spooler_->takeFinishedFile())
        notices_ << QStringLiteral("印刷結果を PDF ファイルに保存しました: ") + *file;
}

QStringList QtPrinter::takeNotices() {
    takeFinishedFile();
    QStringList out;
    out.swap(notices_);
    return out;
}

void QtPrinter::endDoc() {
    if (!open_) {
        throwPendingFailure();
        return;
    }
    open_ = false;
    x_ = 0;
    y_ = 0;
    fitLastPage();
    placed_.clear();
    ensureRun();
    spooler_->submit(std::move(script_), mediaOf(paperSize()));
    script_ = PrintScript();
    throwPendingFailure();
}

void QtPrinter::killDoc() {
    open_ = false;
    placed_.clear();
    x_ = 0;
    y_ = 0;
    script_ = PrintScript();
}

bool QtPrinter::handedOn() const { return !spooler_ || spooler_->idle(); }

bool QtPrinter::waitHandedOn(int milliseconds) const {
    return !spooler_ || spooler_->waitIdleFor(std::chrono::milliseconds(milliseconds));
}

void QtPrinter::flush() {
    if (!spooler_) return;
    if (inRun_ && implicitRun_) {
        endJob();
        return;
    }
    spooler_->waitIdle();
    takeFinishedFile();
    throwPendingFailure();
}
