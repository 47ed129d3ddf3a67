#include "platform/qt/cupsdestination.h"

#include <cups/cups.h>

namespace {

constexpr int kConnectTimeoutMs = 30000;

http_t* connectTo(const CupsServer& server) {
    return httpConnect2(server.host.constData(), server.port, nullptr, AF_UNSPEC, cupsEncryption(),
                        1, kConnectTimeoutMs, nullptr);
}

}  // namespace

CupsServer CupsServer::current() {
    // Back to what the environment and client.conf say now, not what this thread used before.
    cupsSetServer(nullptr);
    return CupsServer{QByteArray(cupsServer()), ippPort()};
}

std::vector<PrintDestination> cupsDestinations(const CupsServer& server) {
    std::vector<PrintDestination> out;
    http_t* http = connectTo(server);
    if (!http) return out;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue;
        out.push_back(PrintDestination{QString::fromUtf8(dests[i].name), dests[i].is_default != 0});
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    return out;
}

struct CupsDestination::Handles {
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;  // an array of one, our own copy
    int destCount = 0;
    cups_dinfo_t* info = nullptr;

    ~Handles() {
        if (info) cupsFreeDestInfo(info);
        if (dest) cupsFreeDests(destCount, dest);
        if (http) httpClose(http);
    }
};

std::unique_ptr<CupsDestination> CupsDestination::open(const CupsServer& server,
                                                       const QString& name) {
    auto h = std::make_unique<Handles>();
    h->http = connectTo(server);
    if (!h->http) return nullptr;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(h->http, &dests);
    const QByteArray wanted = name.toUtf8();
    cups_dest_t* found =
        cupsGetDest(name.isEmpty() ? nullptr : wanted.constData(), nullptr, count, dests);
    if (found) h->destCount = cupsCopyDest(found, 0, &h->dest);
    cupsFreeDests(count, dests);
    if (!h->dest) return nullptr;
    h->info = cupsCopyDestInfo(h->http, h->dest);
    if (!h->info) return nullptr;
    std::unique_ptr<CupsDestination> d(new CupsDestination);
    d->name_ = QString::fromUtf8(h->dest->name);
    d->h_ = std::move(h);
    return d;
}

CupsDestination::~CupsDestination() = default;

bool CupsDestination::listsMedia() const {
    return cupsGetDestMediaCount(h_->http, h_->dest, h_->info, CUPS_MEDIA_FLAGS_DEFAULT) > 0;
}

bool CupsDestination::offersMedia(const char* pwgName) const {
    cups_size_t size;
    return cupsGetDestMediaByName(h_->http, h_->dest, h_->info, pwgName, CUPS_MEDIA_FLAGS_DEFAULT,
                                  &size) != 0;
}

std::optional<std::pair<QString, QSizeF>> CupsDestination::defaultMedia() const {
    cups_size_t size;
    if (!cupsGetDestMediaDefault(h_->http, h_->dest, h_->info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
        return std::nullopt;
    // Sizes are in hundredths of a millimetre.
    return std::make_pair(QString::fromUtf8(size.media),
                          QSizeF(size.width / 100.0, size.length / 100.0));
}

bool CupsDestination::failed() {
    lastError_ = QString::fromUtf8(cupsLastErrorString());
    return false;
}

bool CupsDestination::createJob(const QString& title, const QString& media) {
    cups_option_t* options = nullptr;
    int count = 0;
    if (!media.isEmpty())
        count = cupsAddOption("media", media.toUtf8().constData(), count, &options);
    jobId_ = 0;
    const ipp_status_t status = cupsCreateDestJob(h_->http, h_->dest, h_->info, &jobId_,
                                                  title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (status > IPP_STATUS_OK_CONFLICTING || jobId_ <= 0) {
        jobId_ = 0;
        return failed();
    }
    return true;
}

bool CupsDestination::startDocument(const QString& name) {
    // Not the last document: the job is closed on its own once the run ends.
    const http_status_t status =
        cupsStartDestDocument(h_->http, h_->dest, h_->info, jobId_, name.toUtf8().constData(),
                              CUPS_FORMAT_PDF, 0, nullptr, 0);
    return status == HTTP_STATUS_CONTINUE ? true : failed();
}

bool CupsDestination::write(const char* data, std::size_t size) {
    return cupsWriteRequestData(h_->http, data, size) == HTTP_STATUS_CONTINUE ? true : failed();
}

bool CupsDestination::finishDocument() {
    return cupsFinishDestDocument(h_->http, h_->dest, h_->info) <= IPP_STATUS_OK_CONFLICTING
               ? true
               : failed();
}

bool CupsDestination::closeJob() {
    return cupsCloseDestJob(h_->http, h_->dest, h_->info, jobId_) <= IPP_STATUS_OK_CONFLICTING
               ? true
               : failed();
}

void CupsDestination::cancelJob() {
    if (jobId_ > 0) cupsCancelDestJob(h_->http, h_->dest, jobId_);
    jobId_ = 0;
}
