#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/printer.h"
#include "platform/qt/printscript.h"

// Failure numbers of this backend (380 stays the printer's refused paper or orientation).
inline constexpr int kJobNotAccepted = 1001;
inline constexpr int kOutputNotWritable = 1002;

// Hands ended print documents on like a spooler: worker threads render them to PDF while the
// program goes on, and one committer hands them, strictly in the order they were ended, to
// their destination — a CUPS queue (through lp) or a numbered file in the PDF folder. A failure
// is kept and reported to the printer at its next operation.
class PrintSpooler {
public:
    struct Destination {
        QString cupsQueue;  // empty: PDF files in pdfFolder
        QString pdfFolder;
    };

    PrintSpooler(Destination destination, int renderThreads);
    ~PrintSpooler();
    PrintSpooler(const PrintSpooler&) = delete;
    PrintSpooler& operator=(const PrintSpooler&) = delete;

    // Queues a document; `media` is the destination's own name of its page size.
    void submit(PrintScript script, const QString& media);
    // Waits until every queued document has reached its destination.
    void waitIdle();
    // Whether every queued document has reached its destination.
    bool idle() const;
    // Waits until fewer than `count` documents are queued.
    void waitBacklogBelow(std::size_t count);
    // The first failure since the last call, if any.
    std::optional<PrintFailure> takeFailure();

    // Documents handed on so far (for tests and benchmarks).
    std::int64_t committed() const;

private:
    struct Job {
        PrintScript script;
        QString media;
        QString renderedFile;
        std::optional<PrintFailure> failure;
        bool rendered = false;
        std::int64_t number = 0;  // 1 for the first document submitted
    };

    void renderLoop();
    void commitLoop();
    void render(Job& job);
    void commit(Job& job);
    QString nextPdfName();
    void fail(PrintFailure failure);

    Destination destination_;
    QString renderFolder_;
    QString sessionStamp_;
    std::int64_t sequence_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;  // renderers: a job to render, or stopping
    std::condition_variable jobRendered_;    // committer: the oldest job may be ready
    std::condition_variable idle_;           // waitIdle: everything committed
    std::deque<std::shared_ptr<Job>> toRender_;
    std::deque<std::shared_ptr<Job>> inOrder_;
    std::optional<PrintFailure> failure_;
    std::int64_t committed_ = 0;
    std::int64_t submitted_ = 0;
    // Documents up to this number are dropped, not handed on: they belong to a job whose
    // failure has been reported.
    std::int64_t dropThrough_ = 0;
    bool stopping_ = false;

    std::vector<std::thread> renderers_;
    std::thread committer_;
};
