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

// The destinations of the server, the default marked; empty when it cannot be reached.
std::vector<PrintDestination> cupsDestinations(const CupsServer& server);

// One destination with its capabilities, on its own connection.
class CupsDestination {
public:
    // `name` empty: the default destination. Nothing when there is no such destination or the
    // server cannot be reached.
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

    // One job: created, then one document streamed to it, then closed. Each returns false on a
    // failure, which lastError() then describes.
    bool createJob(const QString& title, const QString& media);
    bool startDocument(const QString& name);
    bool write(const char* data, std::size_t size);
    bool finishDocument();
    bool closeJob();
    // Cancels the job created last, if any; never fails loudly.
    void cancelJob();
    int jobId() const { return jobId_; }
    QString lastError() const { return lastError_; }

private:
    CupsDestination() = default;
    bool failed();

    struct Handles;
    std::unique_ptr<Handles> h_;
    QString name_;
    QString media_;
    int jobId_ = 0;
    QString lastError_;
};
