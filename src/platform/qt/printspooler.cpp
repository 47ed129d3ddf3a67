#include "platform/qt/printspooler.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/qt/pdfrender.h"

namespace {

const QString kSource = QStringLiteral("zelv");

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

// The hidden files runs are written into before they take their names.
const QString kPartPattern = QStringLiteral(".zelv-*.part");

// The file name a run's PDF gets: the title's base name; "Zelv" for a title without one.
QString baseNameOf(const QString& title) {
    const QString base = QFileInfo(QFileInfo(title).fileName()).completeBaseName().trimmed();
    return base.isEmpty() ? QStringLiteral("Zelv") : base;
}

// The process's umask, read without setting it: umask() would change it for every thread for a
// moment.
mode_t processUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    return 022;
}

}  // namespace

// Where one run goes: a CUPS job or a PDF file. Lives on the committer thread.
class PrintSpooler::Output {
public:
    virtual ~Output() = default;
    virtual bool add(PrintScript script) = 0;
    // Closes the job or puts the file in place; false (and failure()) when that failed.
    virtual bool finish() = 0;
    // Cancels the job or removes the file.
    virtual void abandon() = 0;
    // Whether pages added are not written yet; writes them.
    virtual bool holdsPages() const = 0;
    virtual void writeHeldPages() = 0;
    // The connection a CUPS job's document goes through; -1 for a file.
    virtual int socket() const { return -1; }
    PrintFailure failure;
};

namespace {

class CupsOutput : public PrintSpooler::Output {
public:
    CupsOutput(std::unique_ptr<CupsDestination> dest, const QString& title,
               PdfRender::Options render)
        : dest_(std::move(dest)),
          pdf_([this](const char* d, std::size_t n) { return dest_->write(d, n); }, title,
               std::move(render)) {}

    static std::unique_ptr<CupsOutput> start(const CupsServer& server, const QString& queue,
                                             const QString& title, const QString& media,
                                             const JobOptions& options, PdfRender::Options render,
                                             PrintFailure* failure) {
        std::unique_ptr<CupsDestination> dest = CupsDestination::open(server, queue);
        if (!dest) {
            *failure = jobFailure(queue, QStringLiteral("not found"));
            return nullptr;
        }
        if (!dest->createJob(title, media, options) || !dest->startDocument(title)) {
            *failure = jobFailure(queue, dest->lastError());
            dest->cancelJob();
            return nullptr;
        }
        auto out = std::make_unique<CupsOutput>(std::move(dest), title, std::move(render));
        out->queue_ = queue;
        return out;
    }

    bool add(PrintScript script) override {
        pdf_.addDocument(std::move(script));
        return true;
    }
    bool holdsPages() const override { return pdf_.holdsPages(); }
    void writeHeldPages() override { pdf_.writePages(); }
    bool finish() override {
        if (pdf_.finish() && dest_->finishDocument() && dest_->closeJob()) return true;
        failure = jobFailure(queue_, dest_->lastError());
        // A job whose document did not arrive whole prints nothing of it.
        dest_->cancelJob();
        return false;
    }
    void abandon() override { dest_->cancelJob(); }
    int socket() const override { return dest_->socket(); }

private:
    std::unique_ptr<CupsDestination> dest_;
    PdfRender pdf_;
    QString queue_;
};

class FileOutput : public PrintSpooler::Output {
public:
    FileOutput(const QString& title, PdfRender::Options render)
        : pdf_(
              [this](const char* d, std::size_t n) {
                  return part_.write(d, static_cast<qint64>(n)) == static_cast<qint64>(n);
              },
              title, std::move(render)) {}
    ~FileOutput() override {
        if (!done_) abandon();
    }

    // Opens the hidden file the run is written into. It takes the run's name only when the run
    // ends whole, so the folder never shows half a document, and a run killed on the way
    // leaves no file under its name. The file stays locked while it is written: what an
    // unlocked one is, is the leftover of a run that never ended.
    bool open(const QString& folder, const QString& title) {
        folder_ = folder;
        title_ = title;
        if (!QDir().mkpath(folder)) {
            failure = outputFailure(folder);
            return false;
        }
        part_.setFileTemplate(folder + QStringLiteral("/.zelv-XXXXXX.part"));
        if (!part_.open()) {
            failure = outputFailure(folder);
            return false;
        }
        ::flock(part_.handle(), LOCK_EX | LOCK_NB);
        // The hidden file is private (0600) while it is written; the document takes the mode
        // the user's umask gives any other file the user makes.
        ::fchmod(part_.handle(), 0666 & ~processUmask());
        return true;
    }
    QString path() const { return path_; }

    // The run becomes exactly this file, written beside it and put in its place (replacing
    // what was there) only when the run is whole.
    bool openExact(const QString& path) {
        const QFileInfo target(path);
        part_.setFileTemplate(target.absolutePath() + QStringLiteral("/.zelv-XXXXXX.part"));
        if (target.isDir() || !part_.open()) {
            failure = outputFailure(path);
            return false;
        }
        ::flock(part_.handle(), LOCK_EX | LOCK_NB);
        exactPath_ = path;
        // A file replaced keeps its mode; a new one takes the mode the user's umask gives.
        struct stat old {};
        if (::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(part_.handle(), old.st_mode & 07777);
        else
            ::fchmod(part_.handle(), 0666 & ~processUmask());
        return true;
    }

    bool add(PrintScript script) override {
        pdf_.addDocument(std::move(script));
        return true;
    }
    bool holdsPages() const override { return pdf_.holdsPages(); }
    void writeHeldPages() override { pdf_.writePages(); }
    bool finish() override {
        const bool written = pdf_.finish() && part_.flush() && part_.error() == QFile::NoError;
        if (written && !exactPath_.isEmpty()) return placeExactly();
        if (written && placeUnderFreeName()) {
            part_.close();
            part_.remove();
            done_ = true;
            return true;
        }
        failure = outputFailure(path_.isEmpty() ? folder_ : path_);
        abandon();
        return false;
    }
    void abandon() override {
        if (part_.isOpen()) {
            part_.close();
            part_.remove();
        }
        done_ = true;
    }

private:
    bool placeExactly() {
        path_ = exactPath_;
        if (std::rename(QFile::encodeName(part_.fileName()).constData(),
                        QFile::encodeName(exactPath_).constData()) == 0) {
            part_.setAutoRemove(false);
            part_.close();
            done_ = true;
            return true;
        }
        failure = outputFailure(exactPath_);
        abandon();
        return false;
    }

    // Gives the written file the first free name of the run (name.pdf, name (2).pdf, ...): a
    // hard link fails rather than replace a file that has the name already.
    bool placeUnderFreeName() {
        const QByteArray from = QFile::encodeName(part_.fileName());
        const QString base = QDir(folder_).filePath(baseNameOf(title_));
        for (int n = 1; n < 100000; ++n) {
            const QString name =
                n == 1 ? base + QStringLiteral(".pdf") : base + QStringLiteral(" (%1).pdf").arg(n);
            if (::link(from.constData(), QFile::encodeName(name).constData()) == 0) {
                path_ = name;
                return true;
            }
            if (errno != EEXIST) {
                path_ = name;
                return false;
            }
        }
        return false;
    }

    QTemporaryFile part_;
    PdfRender pdf_;
    QString folder_;
    QString title_;
    QString path_;
    QString exactPath_;
    bool done_ = false;
};

// A run written to an open descriptor as it is made: nothing can be taken back, so a failure
// only stops the writing.
class StreamOutput : public PrintSpooler::Output {
public:
    StreamOutput(int fd, const QString& title, PdfRender::Options render)
        : fd_(fd),
          pdf_([this](const char* d, std::size_t n) { return writeAll(d, n); }, title,
               std::move(render)) {}

    bool add(PrintScript script) override {
        pdf_.addDocument(std::move(script));
        return true;
    }
    bool holdsPages() const override { return pdf_.holdsPages(); }
    void writeHeldPages() override { pdf_.writePages(); }
    bool finish() override {
        if (pdf_.finish()) return true;
        failure = outputFailure(QStringLiteral("descriptor %1").arg(fd_));
        return false;
    }
    void abandon() override {}

private:
    bool writeAll(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    int fd_;
    PdfRender pdf_;
};

// The hidden files of runs that never ended: the lock of a running copy of the program holds
// its own.
void removeLeftoverParts(const QString& folder) {
    const QDir dir(folder);
    const QStringList parts = dir.entryList({kPartPattern}, QDir::Files | QDir::Hidden);
    for (const QString& name : parts) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace

PrintSpooler::PrintSpooler(CupsServer server, int queueLimit)
    : server_(std::move(server)), queueLimit_(queueLimit) {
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
        std::unique_lock lock(mutex_);
        if (queueLimit_ > 0)
            room_.wait(lock, [this] { return events_.size() < std::size_t(queueLimit_); });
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
        cancelled_ = runs_;
        // A scheduler that has stopped reading would hold the committer in the middle of the
        // document: its connection is cut, and the job is cancelled on a fresh one.
        if (activeSocketRun_ == runs_ && activeSocket_ >= 0) ::shutdown(activeSocket_, SHUT_RDWR);
        events_.push_back(Event{Event::Kind::End, runs_, {}, {}, {}});
    }
    work_.notify_one();
}

void PrintSpooler::queueFlush() {
    if (!holding_ || flushQueued_) return;
    flushQueued_ = true;
    events_.push_back(Event{Event::Kind::Flush, runs_, {}, {}, {}});
    work_.notify_one();
}

bool PrintSpooler::flushedIdle() {
    queueFlush();
    return events_.empty() && !busy_ && !holding_;
}

void PrintSpooler::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return flushedIdle(); });
}

bool PrintSpooler::waitIdleFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return flushedIdle(); });
}

bool PrintSpooler::idle() {
    std::lock_guard lock(mutex_);
    return flushedIdle();
}

std::optional<PrintFailure> PrintSpooler::takeFailure() {
    std::lock_guard lock(mutex_);
    std::optional<PrintFailure> f = std::move(failure_);
    failure_.reset();
    return f;
}

std::optional<QString> PrintSpooler::takeFinishedFile() {
    std::lock_guard lock(mutex_);
    std::optional<QString> f = std::move(finishedFile_);
    finishedFile_.reset();
    return f;
}

void PrintSpooler::removeLeftovers(const QString& pdfFolder) {
    {
        std::lock_guard lock(mutex_);
        Event e{Event::Kind::Clean, 0, {}, {}, {}};
        e.begin.pdfFolder = pdfFolder;
        events_.push_back(std::move(e));
    }
    work_.notify_one();
}

std::int64_t PrintSpooler::committed() const {
    std::lock_guard lock(mutex_);
    return committed_;
}

void PrintSpooler::fail(PrintFailure failure) {
    std::lock_guard lock(mutex_);
    // What goes wrong in a run after it was cancelled concerns no one.
    if (currentRun_ == cancelledRun_) return;
    if (!failure_) failure_ = std::move(failure);
    failedRun_ = currentRun_;
}

void PrintSpooler::forgetSocket() {
    // Before the connection can close: a number the system hands out again is no longer ours.
    std::lock_guard lock(mutex_);
    activeSocket_ = -1;
    activeSocketRun_ = 0;
}

PdfRender::Options PrintSpooler::renderOptions() const {
    PdfRender::Options options;
    // The drawing stops between two pages once the run is cancelled.
    options.cancelled = [this, run = currentRun_] { return cancelled_.load() == run; };
    return options;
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
        room_.notify_all();
        handle(event);
        const bool holding = output_ && output_->holdsPages();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
            // The pages a failed or cancelled run holds are never written (its end abandons
            // them): counting them as held would have the page loop wait for them for ever.
            holding_ = holding && currentRun_ != failedRun_ && currentRun_ != cancelledRun_;
            if (event.kind == Event::Kind::Flush) flushQueued_ = false;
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
                if (current_.cupsQueue.isEmpty() && current_.pdfStream >= 0) {
                    output_ = std::make_unique<StreamOutput>(current_.pdfStream, current_.title,
                                                             renderOptions());
                } else if (current_.cupsQueue.isEmpty() && !current_.pdfFile.isEmpty()) {
                    auto file = std::make_unique<FileOutput>(current_.title, renderOptions());
                    if (file->openExact(current_.pdfFile))
                        output_ = std::move(file);
                    else
                        failure = file->failure;
                } else if (current_.cupsQueue.isEmpty()) {
                    auto file = std::make_unique<FileOutput>(current_.title, renderOptions());
                    if (file->open(current_.pdfFolder, current_.title)) {
                        output_ = std::move(file);
                    } else {
                        failure = file->failure;
                    }
                } else {
                    output_ =
                        CupsOutput::start(server_, current_.cupsQueue, current_.title, event.media,
                                          current_.options, renderOptions(), &failure);
                }
                if (!output_) {
                    fail(failure);
                    break;
                }
                std::lock_guard lock(mutex_);
                activeSocket_ = output_->socket();
                activeSocketRun_ = currentRun_;
            }
            if (!output_->add(std::move(event.script))) {
                forgetSocket();
                fail(output_->failure);
                output_->abandon();
                output_.reset();
            }
            break;
        }
        case Event::Kind::Flush:
            if (output_ && !dropped && event.run == currentRun_) output_->writeHeldPages();
            return;
        case Event::Kind::End:
            forgetSocket();
            if (output_ && event.run == currentRun_) {
                if (dropped) {
                    output_->abandon();
                } else if (!output_->finish()) {
                    fail(output_->failure);
                } else if (auto* file = dynamic_cast<FileOutput*>(output_.get())) {
                    std::lock_guard lock(mutex_);
                    finishedFile_ = file->path();
                }
            }
            output_.reset();
            return;
        case Event::Kind::Clean:
            removeLeftoverParts(event.begin.pdfFolder);
            return;
    }
    if (event.kind == Event::Kind::Document) {
        std::lock_guard lock(mutex_);
        ++committed_;
    }
}
