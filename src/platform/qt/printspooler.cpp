#include "platform/qt/printspooler.h"

#include <cerrno>
#include <cstdio>
#include <functional>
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
    CupsOutput(std::unique_ptr<CupsDestination> dest, const QString& title)
        : dest_(std::move(dest)),
          pdf_([this](const char* d, std::size_t n) { return dest_->write(d, n); }, title) {}

    static std::unique_ptr<CupsOutput> start(const CupsServer& server, const QString& queue,
                                             const QString& title, const QString& media,
                                             PrintFailure* failure) {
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
        auto out = std::make_unique<CupsOutput>(std::move(dest), title);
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
        // A job whose document did not arrive whole prints nothing of it.
        dest_->cancelJob();
        return false;
    }
    void abandon() override { dest_->cancelJob(); }

private:
    std::unique_ptr<CupsDestination> dest_;
    PdfRender pdf_;
    QString queue_;
};

class FileOutput : public PrintSpooler::Output {
public:
    explicit FileOutput(const QString& title)
        : pdf_(
              [this](const char* d, std::size_t n) {
                  return part_.write(d, static_cast<qint64>(n)) == static_cast<qint64>(n);
              },
              title) {}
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
        // The hidden file is made private (0600); the document takes the mode the reserved
        // name got from the user's umask, like any other file the user makes.
        struct stat reserved {};
        if (::stat(QFile::encodeName(path_).constData(), &reserved) == 0)
            ::fchmod(part_.handle(), reserved.st_mode & 07777);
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
        path_ = path;
        exact_ = true;
        // A new file takes the mode the user's umask gives; one replaced keeps its own.
        struct stat old {};
        if (::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode)) {
            ::fchmod(part_.handle(), old.st_mode & 07777);
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(part_.handle(), 0666 & ~mask);
        }
        return true;
    }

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
        if (!exact_ && !path_.isEmpty() && QFileInfo(path_).size() == 0) QFile::remove(path_);
        done_ = true;
    }

private:
    QTemporaryFile part_;
    PdfRender pdf_;
    QString path_;
    bool exact_ = false;
    bool done_ = false;
};

// A run written to an open descriptor as it is made: nothing can be taken back, so a failure
// only stops the writing.
class StreamOutput : public PrintSpooler::Output {
public:
    StreamOutput(int fd, const QString& title)
        : fd_(fd), pdf_([this](const char* d, std::size_t n) { return writeAll(d, n); }, title) {}

    bool add(const PrintScript& script) override {
        pdf_.addDocument(script);
        return true;
    }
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
        room_.notify_all();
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
                if (current_.cupsQueue.isEmpty() && current_.pdfStream >= 0) {
                    output_ = std::make_unique<StreamOutput>(current_.pdfStream, current_.title);
                } else if (current_.cupsQueue.isEmpty() && !current_.pdfFile.isEmpty()) {
                    auto file = std::make_unique<FileOutput>(current_.title);
                    if (file->openExact(current_.pdfFile))
                        output_ = std::move(file);
                    else
                        failure = file->failure;
                } else if (current_.cupsQueue.isEmpty()) {
                    auto file = std::make_unique<FileOutput>(current_.title);
                    if (file->open(current_.pdfFolder, current_.title)) {
                        std::lock_guard lock(mutex_);
                        startedFile_ = file->path();
                        output_ = std::move(file);
                    } else {
                        failure = file->failure;
                    }
                } else {
                    output_ = CupsOutput::start(server_, current_.cupsQueue, current_.title,
                                                event.media, &failure);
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
