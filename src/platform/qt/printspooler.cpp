#include "platform/qt/printspooler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include "platform/qt/pdfrender.h"

namespace {

const QString kSource = QStringLiteral("zelv");

constexpr int kLpTimeoutMs = 120000;

PrintFailure outputFailure(const QString& what) {
    return PrintFailure{kOutputNotWritable, QStringLiteral("出力先に書き込めません: ") + what,
                        kSource};
}

}  // namespace

PrintSpooler::PrintSpooler(Destination destination, int renderThreads)
    : destination_(std::move(destination)),
      sessionStamp_(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))) {
    renderFolder_ = destination_.cupsQueue.isEmpty() ? destination_.pdfFolder : QDir::tempPath();
    for (int i = 0; i < std::max(1, renderThreads); ++i)
        renderers_.emplace_back([this] { renderLoop(); });
    committer_ = std::thread([this] { commitLoop(); });
}

PrintSpooler::~PrintSpooler() {
    waitIdle();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    jobRendered_.notify_all();
    for (std::thread& t : renderers_) t.join();
    committer_.join();
}

void PrintSpooler::submit(PrintScript script, const QString& media) {
    auto job = std::make_shared<Job>();
    job->script = std::move(script);
    job->media = media;
    {
        std::lock_guard lock(mutex_);
        job->number = ++submitted_;
        toRender_.push_back(job);
        inOrder_.push_back(job);
    }
    workAvailable_.notify_one();
}

void PrintSpooler::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return inOrder_.empty(); });
}

bool PrintSpooler::idle() const {
    std::lock_guard lock(mutex_);
    return inOrder_.empty();
}

void PrintSpooler::waitBacklogBelow(std::size_t count) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this, count] { return inOrder_.size() < count; });
}

std::optional<PrintFailure> PrintSpooler::takeFailure() {
    std::lock_guard lock(mutex_);
    std::optional<PrintFailure> f = std::move(failure_);
    failure_.reset();
    if (f) dropThrough_ = submitted_;
    return f;
}

std::int64_t PrintSpooler::committed() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

void PrintSpooler::fail(PrintFailure failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
}

void PrintSpooler::renderLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !toRender_.empty(); });
            if (toRender_.empty()) return;
            job = toRender_.front();
            toRender_.pop_front();
        }
        render(*job);
        {
            std::lock_guard lock(mutex_);
            job->rendered = true;
        }
        jobRendered_.notify_all();
    }
}

void PrintSpooler::render(Job& job) {
    // Rendered under a hidden name beside its destination, so that the PDF folder never shows
    // a half-written document.
    QTemporaryFile file(renderFolder_ + QStringLiteral("/.zelv-XXXXXX.part"));
    file.setAutoRemove(false);
    if (!file.open()) {
        job.failure = outputFailure(renderFolder_);
        return;
    }
    job.renderedFile = file.fileName();
    PdfRender pdf(
        [&file](const char* data, std::size_t size) {
            return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
        },
        job.script.title);
    pdf.addDocument(job.script);
    const bool written = pdf.finish() && file.flush();
    file.close();
    if (!written || QFileInfo(job.renderedFile).size() == 0) {
        QFile::remove(job.renderedFile);
        job.renderedFile.clear();
        job.failure = outputFailure(renderFolder_);
    }
    job.script = PrintScript();
}

void PrintSpooler::commitLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        bool drop = false;
        {
            std::unique_lock lock(mutex_);
            jobRendered_.wait(lock, [this] {
                return (!inOrder_.empty() && inOrder_.front()->rendered) ||
                       (stopping_ && inOrder_.empty());
            });
            if (inOrder_.empty()) return;
            job = inOrder_.front();
            // After a failure the documents that follow it are not handed on: the output
            // stays the pages before the failure, in order, without a gap that a page
            // rendered later might fill.
            drop = failure_.has_value() || job->number <= dropThrough_;
        }
        if (drop) {
            if (!job->renderedFile.isEmpty()) QFile::remove(job->renderedFile);
        } else {
            commit(*job);
        }
        {
            std::lock_guard lock(mutex_);
            inOrder_.pop_front();
            ++committed_;
        }
        idle_.notify_all();
    }
}

QString PrintSpooler::nextPdfName() {
    // Session start time and sequence: the names sort in the order the documents were printed.
    for (;;) {
        ++sequence_;
        const QString name = destination_.pdfFolder + QStringLiteral("/zelv-") + sessionStamp_ +
                             QStringLiteral("-") +
                             QStringLiteral("%1").arg(sequence_, 6, 10, QLatin1Char('0')) +
                             QStringLiteral(".pdf");
        if (!QFileInfo::exists(name)) return name;
    }
}

void PrintSpooler::commit(Job& job) {
    if (job.failure) {
        fail(*job.failure);
        return;
    }
    if (destination_.cupsQueue.isEmpty()) {
        const QString name = nextPdfName();
        if (!QFile::rename(job.renderedFile, name)) {
            QFile::remove(job.renderedFile);
            fail(outputFailure(name));
        }
        return;
    }
    QStringList args{QStringLiteral("-d"), destination_.cupsQueue, QStringLiteral("-t"),
                     QStringLiteral("Zelv")};
    if (!job.media.isEmpty()) args << QStringLiteral("-o") << QStringLiteral("media=") + job.media;
    args << QStringLiteral("--") << job.renderedFile;
    QProcess lp;
    lp.start(QStringLiteral("lp"), args);
    const bool finished = lp.waitForStarted() && lp.waitForFinished(kLpTimeoutMs);
    QFile::remove(job.renderedFile);
    if (!finished || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        QString reason = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        if (reason.isEmpty()) reason = lp.errorString();
        fail(PrintFailure{kJobNotAccepted,
                          QStringLiteral("印刷ジョブが受け付けられませんでした (") +
                              destination_.cupsQueue + QStringLiteral("): ") + reason,
                          kSource});
    }
}
