#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QString>

#include "platform/printer.h"
#include "platform/qt/cupsdestination.h"
#include "platform/qt/pdfrender.h"
#include "platform/qt/printscript.h"

// Failure numbers of this backend (380 stays the printer's refused paper or orientation).
inline constexpr int kJobNotAccepted = 1001;
inline constexpr int kOutputNotWritable = 1002;

// Hands print runs on like a spooler while the program goes on: one thread takes the ended
// documents in order and streams each run as one PDF, either into one CUPS job (created at the
// run's first document, titled with the run's title, sent with the run's options, closed when
// the run ends) or into one file in the PDF folder named after the title (name.pdf,
// name (2).pdf, ..., never replacing a file). A run's file is written hidden and appears under
// its name only when it is whole. A failure is kept and reported to the printer at its next
// operation; the rest of that run is dropped, its CUPS job cancelled and its unfinished file
// removed.
class PrintSpooler {
public:
    struct Run {
        QString title;
        QString cupsQueue;  // empty: a PDF file in pdfFolder, or pdfFile, or pdfStream
        QString pdfFolder;
        JobOptions options;  // for a CUPS job
        // This one file instead of a new one in pdfFolder: replaced when the run is whole.
        QString pdfFile;
        // Written to this open descriptor as the pages are made (a filter's standard output).
        int pdfStream = -1;
    };

    // queueLimit: documents waiting to be handed on at most; submit() waits for room beyond
    // that, so a long run's memory stays flat (0: no bound).
    explicit PrintSpooler(CupsServer server, int queueLimit = 0);
    ~PrintSpooler();
    PrintSpooler(const PrintSpooler&) = delete;
    PrintSpooler& operator=(const PrintSpooler&) = delete;

    void beginRun(Run run);
    // Queues a document of the current run; `media` is its PWG media name (the job asks for the
    // first document's).
    void submit(PrintScript script, const QString& media);
    // The run ends once its queued documents have been handed on.
    void endRun();
    // Drops what of the run has not been handed on and cancels its job or removes its file,
    // without waiting for that: a job's connection that a scheduler no longer reads is cut.
    void cancelRun();

    // Waits until everything queued has been handed on.
    void waitIdle();
    // Whether everything queued has been handed on. Pages a run's PDF still holds are not:
    // asking has them handed on.
    bool idle();
    // idle(), waiting up to `timeout` for it.
    bool waitIdleFor(std::chrono::milliseconds timeout);
    // The first failure since the last call, if any.
    std::optional<PrintFailure> takeFailure();
    // The PDF file a run put in place, once per run.
    std::optional<QString> takeFinishedFile();
    // Removes the hidden files of runs that never ended (the program was killed) from the PDF
    // folder, in the background. A file another running copy of the program still writes is
    // left alone.
    void removeLeftovers(const QString& pdfFolder);

    // Documents handed on so far (for tests and benchmarks).
    std::int64_t committed() const;

private:
    struct Event {
        enum class Kind { Begin, Document, Flush, End, Clean } kind;
        std::int64_t run = 0;
        Run begin;
        PrintScript script;
        QString media;
    };

public:
    // Where one run goes (a CUPS job or a PDF file); the committer's own.
    class Output;

private:
    // Under the lock: asks for held pages to be written, then whether nothing is left to hand on.
    bool flushedIdle();
    void commitLoop();
    // How the committer draws the current run's PDF.
    PdfRender::Options renderOptions() const;
    void handle(Event& event);
    void fail(PrintFailure failure);
    // Under the lock: has the pages the PDF holds handed on, once.
    void queueFlush();
    void forgetSocket();

    CupsServer server_;

    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::condition_variable room_;
    int queueLimit_ = 0;
    std::deque<Event> events_;
    bool busy_ = false;  // the committer is handling an event
    // The run's PDF holds pages it has not written, and whether it was asked to write them.
    bool holding_ = false;
    bool flushQueued_ = false;
    std::optional<PrintFailure> failure_;
    std::optional<QString> finishedFile_;
    std::int64_t committed_ = 0;
    std::int64_t runs_ = 0;       // runs begun
    std::int64_t failedRun_ = 0;  // the run whose rest is dropped after a failure
    std::int64_t cancelledRun_ = 0;
    std::atomic<std::int64_t> cancelled_{0};  // cancelledRun_, for the drawing threads
    bool stopping_ = false;
    // The connection of the CUPS job being written, and its run, for a cancel to cut.
    int activeSocket_ = -1;
    std::int64_t activeSocketRun_ = 0;

    // The committer's own: the run being handed on.
    std::unique_ptr<Output> output_;
    Run current_;
    std::int64_t currentRun_ = 0;

    std::thread committer_;
};
