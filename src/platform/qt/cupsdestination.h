#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include "platform/printer.h"

// The CUPS scheduler as the printer uses it, through libcups on a connection of its own. The
// server is the one the process was set up for (CUPS_SERVER, client.conf) when the printer was
// made; a connection belongs to the thread that uses it.
struct CupsServer {
    QByteArray host;
    int port = 0;
    // The server libcups chooses for the calling thread now.
    static CupsServer current();
};

// The destinations of the server, the default marked as `lp` finds it (the user's own
// Default in lpoptions, PRINTER or LPDEST, else the server's default); empty when it cannot
// be reached within a few seconds.
std::vector<PrintDestination> cupsDestinations(const CupsServer& server);

// One destination with its capabilities, on its own connection.
class CupsDestination {
public:
    // `name` empty: the default destination, as `lp` finds it. Nothing when there is no such
    // destination or the server does not answer within a few seconds. The destination carries
    // its saved options (lpoptions), which its jobs are sent with.
    static std::unique_ptr<CupsDestination> open(const CupsServer& server, const QString& name);
    ~CupsDestination();
    CupsDestination(const CupsDestination&) = delete;
    CupsDestination& operator=(const CupsDestination&) = delete;

    QString name() const { return name_; }
    // Whether it lists any media at all (a raw queue lists none and takes any).
    bool listsMedia() const;
    // Whether it offers the PWG media, e.g. "jis_b4_257x364mm".
    bool offersMedia(const char* pwgName) const;
    // Its default media: PWG name and size in millimetres.
    std::optional<std::pair<QString, QSizeF>> defaultMedia() const;
    // Whether it prints on both sides of the sheet.
    bool printsTwoSided() const;
    // Its saved copies, sides and number-up (lpoptions).
    JobOptions savedOptions() const;

    // One job: created, then one document streamed to it, then closed. Each returns false on a
    // failure, which lastError() then describes. The job carries the destination's saved
    // options, `options` over them and the media over both.
    bool createJob(const QString& title, const QString& media, const JobOptions& options);
    bool startDocument(const QString& name);
    bool write(const char* data, std::size_t size);
    bool finishDocument();
    bool closeJob();
    // Cancels the job created last, if any, on a connection of its own: the job's connection
    // may be in the middle of a document. Never fails loudly.
    void cancelJob();
    int jobId() const { return jobId_; }
    // The job's connection, for a cancel from another thread to cut.
    int socket() const;
    QString lastError() const { return lastError_; }

private:
    CupsDestination() = default;
    // The failure of the call just made: the scheduler's answer when it gave one, else why
    // the connection broke.
    bool failed();

    CupsServer server_;
    struct Handles;
    std::unique_ptr<Handles> h_;
    QString name_;
    QString media_;
    int jobId_ = 0;
    QString lastError_;
};
