#include "platform/qt/printspooler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>

#include "platform/qt/pdfwriter.h"

namespace {

const QString kSource = QStringLiteral("zelv");
constexpr int kTwipsPerInch = 1440;
constexpr qint64 kChunk = 1 << 16;

PrintFailure outputFailure(const QString& what) {
    return PrintFailure{kOutputNotWritable, QStringLiteral("出力先に書き込めません: ") + what,
                        kSource};
}

PrintFailure jobFailure(const QString& queue, const QString& reason) {
    return PrintFailure{kJobNotAccepted,
                        QStringLiteral("印刷ジョブが受け付けられませんでした (") + queue +
                            QStringLiteral("): ") + reason,
                        kSource};
}

// Renders the script through Qt's PDF engine, for fonts the own writer cannot embed. The device
// works in twips, so the script's positions are used as they stand.
bool renderQtPdf(const PrintScript& script, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(kTwipsPerInch);
    writer.setCreator(QStringLiteral("Zelv"));
    writer.setPageLayout(QPageLayout(script.pageSize, script.orientation, script.marginsMm,
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    const QRect area = writer.pageLayout().paintRectPixels(kTwipsPerInch);
    const QRect clip(0, 0, area.width(), area.height());
    for (size_t p = 0; p < script.pages.size(); ++p) {
        if (p > 0) writer.newPage();
        // A line wider than the printable area is cut at its edge, never wrapped.
        painter.setClipRect(clip);
        int current = -1;
        for (const ScriptLine& line : script.pages[p]) {
            if (line.font != current) {
                current = line.font;
                painter.setFont(qfontOf(script.fonts.at(static_cast<size_t>(current))));
            }
            painter.drawText(QPointF(line.x, line.baseline), line.text);
        }
    }
    return painter.end();
}

// One PDF stream of a run's documents, handed to a sink. The documents are gathered into one
// script (their fonts merged) and written when the run ends.
class RunPdf {
public:
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    RunPdf(Sink sink, PdfFontCache& fonts) : sink_(std::move(sink)), fonts_(fonts) {}

    void addDocument(const PrintScript& document) {
        if (script_.pages.empty()) {
            script_.pageSize = document.pageSize;
            script_.orientation = document.orientation;
            script_.marginsMm = document.marginsMm;
        }
        std::vector<int> fontOf;
        for (const ScriptFont& f : document.fonts) {
            int index = -1;
            for (size_t i = 0; i < script_.fonts.size(); ++i) {
                const ScriptFont& have = script_.fonts[i];
                if (have.family == f.family && have.points == f.points) index = static_cast<int>(i);
            }
            if (index < 0) {
                index = static_cast<int>(script_.fonts.size());
                script_.fonts.push_back(f);
            }
            fontOf.push_back(index);
        }
        for (const auto& page : document.pages) {
            script_.pages.push_back(page);
            for (ScriptLine& line : script_.pages.back())
                line.font = fontOf.at(static_cast<size_t>(line.font));
        }
    }

    bool finish() {
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/.zelv-XXXXXX.pdf"));
        if (!file.open()) return false;
        const QString path = file.fileName();
        file.close();
        PdfResult result = writePdf(script_, path, fonts_);
        if (result == PdfResult::Unsupported)
            result = renderQtPdf(script_, path) ? PdfResult::Written : PdfResult::Failed;
        script_ = PrintScript();
        if (result != PdfResult::Written || !file.open()) return false;
        QByteArray chunk;
        while (!(chunk = file.read(kChunk)).isEmpty())
            if (!sink_(chunk.constData(), static_cast<std::size_t>(chunk.size()))) return false;
        return file.error() == QFile::NoError;
    }

private:
    Sink sink_;
    PdfFontCache& fonts_;
    PrintScript script_;
};

// The file name a run's PDF gets: the title's base name; "Zelv" for a title without one.
QString baseNameOf(const QString& title) {
    const QString base = QFileInfo(QFileInfo(title).fileName()).completeBaseName().trimmed();
    return base.isEmpty() ? QStringLiteral("Zelv") : base;
}

}  // namespace

// Where one run goes: a CUPS job or a PDF file. Lives on the committer thread.
class PrintSpooler::Output {
public:
    virtual ~Output() = default;
    virtual bool add(const PrintScript& script) = 0;
    // Closes the job or puts the file in place; false (and failure()) when that failed.
    virtual bool finish() = 0;
    // Cancels the job or removes the file.
    virtual void abandon() = 0;
    PrintFailure failure;
};

namespace {

class CupsOutput : public PrintSpooler::Output {
public:
    CupsOutput(std::unique_ptr<CupsDestination> dest, PdfFontCache& fonts)
        : dest_(std::move(dest)),
          pdf_([this](const char* d, std::size_t n) { return dest_->write(d, n); }, fonts) {}

    static std::unique_ptr<CupsOutput> start(const CupsServer& server, const QString& queue,
                                             const QString& title, const QString& media,
                                             PdfFontCache& fonts, PrintFailure* failure) {
        std::unique_ptr<CupsDestination> dest = CupsDestination::open(server, queue);
        if (!dest) {
            *failure = jobFailure(queue, QStringLiteral("not found"));
            return nullptr;
        }
        if (!dest->createJob(title, media) || !dest->startDocument(title)) {
            *failure = jobFailure(queue, dest->lastError());
            dest->cancelJob();
            return nullptr;
        }
        auto out = std::make_unique<CupsOutput>(std::move(dest), fonts);
        out->queue_ = queue;
        return out;
    }

    bool add(const PrintScript& script) override {
        pdf_.addDocument(script);
        return true;
    }
    bool finish() override {
        if (pdf_.finish() && dest_->finishDocument() && dest_->closeJob()) return true;
        failure = jobFailure(queue_, dest_->lastError());
        return false;
    }
    void abandon() override { dest_->cancelJob(); }

private:
    std::unique_ptr<CupsDestination> dest_;
    RunPdf pdf_;
    QString queue_;
};

class FileOutput : public PrintSpooler::Output {
public:
    FileOutput(PdfFontCache& fonts)
        : pdf_(
              [this](const char* d, std::size_t n) {
                  return part_.write(d, static_cast<qint64>(n)) == static_cast<qint64>(n);
              },
              fonts) {}
    ~FileOutput() override {
        if (!done_) abandon();
    }

    // Reserves the run's name in the folder (never one that exists) and opens a hidden file
    // beside it that takes the place of the reserved one when the run ends, so the folder never
    // shows half a document.
    bool open(const QString& folder, const QString& title) {
        if (!QDir().mkpath(folder)) {
            failure = outputFailure(folder);
            return false;
        }
        const QString base = QDir(folder).filePath(baseNameOf(title));
        for (int n = 1; n < 100000; ++n) {
            const QString name =
                n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral(" (%1).pdf").arg(n);
            QFile reserve(name);
            if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                path_ = name;
                break;
            }
            if (!QFileInfo::exists(name)) break;  // not writable at all
        }
        part_.setFileTemplate(folder + QStringLiteral("/.zelv-XXXXXX.part"));
        if (path_.isEmpty() || !part_.open()) {
            failure = outputFailure(path_.isEmpty() ? folder : path_);
            return false;
        }
        return true;
    }
    QString path() const { return path_; }

    bool add(const PrintScript& script) override {
        pdf_.addDocument(script);
        return true;
    }
    bool finish() override {
        const bool written = pdf_.finish() && part_.flush() && part_.error() == QFile::NoError;
        if (written) {
            part_.close();
            // Replaces the empty file that held the name, which is ours.
            if (std::rename(QFile::encodeName(part_.fileName()).constData(),
                            QFile::encodeName(path_).constData()) == 0) {
                part_.setAutoRemove(false);
                done_ = true;
                return true;
            }
        }
        failure = outputFailure(path_);
        abandon();
        return false;
    }
    void abandon() override {
        part_.close();
        part_.remove();
        if (!path_.isEmpty() && QFileInfo(path_).size() == 0) QFile::remove(path_);
        done_ = true;
    }

private:
    QTemporaryFile part_;
    RunPdf pdf_;
    QString path_;
    bool done_ = false;
};

}  // namespace

PrintSpooler::PrintSpooler(CupsServer server) : server_(std::move(server)) {
    committer_ = std::thread([this] { commitLoop(); });
}

PrintSpooler::~PrintSpooler() {
    waitIdle();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    committer_.join();
}

void PrintSpooler::beginRun(Run run) {
    {
        std::lock_guard lock(mutex_);
        Event e{Event::Kind::Begin, ++runs_, std::move(run), {}, {}};
        events_.push_back(std::move(e));
    }
    work_.notify_one();
}

void PrintSpooler::submit(PrintScript script, const QString& media) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(Event{Event::Kind::Document, runs_, {}, std::move(script), media});
    }
    work_.notify_one();
}

void PrintSpooler::endRun() {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(Event{Event::Kind::End, runs_, {}, {}, {}});
    }
    work_.notify_one();
}

void PrintSpooler::cancelRun() {
    {
        std::lock_guard lock(mutex_);
        cancelledRun_ = runs_;
        events_.push_back(Event{Event::Kind::End, runs_, {}, {}, {}});
    }
    work_.notify_one();
}

void PrintSpooler::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return events_.empty() && !busy_; });
}

bool PrintSpooler::idle() const {
    std::lock_guard lock(mutex_);
    return events_.empty() && !busy_;
}

std::optional<PrintFailure> PrintSpooler::takeFailure() {
    std::lock_guard lock(mutex_);
    std::optional<PrintFailure> f = std::move(failure_);
    failure_.reset();
    return f;
}

std::optional<QString> PrintSpooler::takeStartedFile() {
    std::lock_guard lock(mutex_);
    std::optional<QString> f = std::move(startedFile_);
    startedFile_.reset();
    return f;
}

std::int64_t PrintSpooler::committed() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

void PrintSpooler::fail(PrintFailure failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    failedRun_ = currentRun_;
}

void PrintSpooler::commitLoop() {
    for (;;) {
        Event event;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !events_.empty(); });
            if (events_.empty()) return;
            event = std::move(events_.front());
            events_.pop_front();
            busy_ = true;
        }
        handle(event);
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

void PrintSpooler::handle(Event& event) {
    bool dropped = false;
    {
        std::lock_guard lock(mutex_);
        dropped = event.run == failedRun_ || event.run == cancelledRun_;
    }
    switch (event.kind) {
        case Event::Kind::Begin:
            output_.reset();
            current_ = std::move(event.begin);
            currentRun_ = event.run;
            return;
        case Event::Kind::Document: {
            if (dropped || event.run != currentRun_) break;
            if (!output_) {
                PrintFailure failure;
                if (current_.cupsQueue.isEmpty()) {
                    auto file = std::make_unique<FileOutput>(fonts_);
                    if (file->open(current_.pdfFolder, current_.title)) {
                        std::lock_guard lock(mutex_);
                        startedFile_ = file->path();
                        output_ = std::move(file);
                    } else {
                        failure = file->failure;
                    }
                } else {
                    output_ = CupsOutput::start(server_, current_.cupsQueue, current_.title,
                                                event.media, fonts_, &failure);
                }
                if (!output_) {
                    fail(failure);
                    break;
                }
            }
            if (!output_->add(event.script)) {
                fail(output_->failure);
                output_->abandon();
                output_.reset();
            }
            break;
        }
        case Event::Kind::End:
            if (output_ && event.run == currentRun_) {
                if (dropped)
                    output_->abandon();
                else if (!output_->finish())
                    fail(output_->failure);
            }
            output_.reset();
            return;
    }
    if (event.kind == Event::Kind::Document) {
        std::lock_guard lock(mutex_);
        ++committed_;
    }
}
