#include "platform/qt/cupsdestination.h"

#include <cerrno>
#include <cstring>
#include <cups/cups.h>

namespace {

// A print server that accepts connections but never answers must not hold whoever asked:
// a look-up gives up after a few seconds without a word from it.
constexpr int kConnectTimeoutMs = 3000;
constexpr double kAnswerTimeoutSeconds = 4;
// A job's connection waits longer, as the scheduler may be busy spooling a large document.
constexpr double kJobAnswerTimeoutSeconds = 60;

int giveUp(http_t*, void*) { return 0; }

http_t* connectTo(const CupsServer& server) {
    http_t* http = httpConnect2(server.host.constData(), server.port, nullptr, AF_UNSPEC,
                                cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (http) httpSetTimeout(http, kAnswerTimeoutSeconds, giveUp, nullptr);
    return http;
}

// The default destination as `lp` finds it: LPDEST or PRINTER, the user's own Default in
// lpoptions, else the server's default. cupsGetDests2 marks none when the user's lpoptions
// has a Dest line but no Default line.
QString defaultNameOn(http_t* http) {
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (!dest) return QString();
    const QString name = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return name;
}

int intOption(const char* value) { return value ? std::atoi(value) : 0; }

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
    const QString defaultName = count > 0 ? defaultNameOn(http) : QString();
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance) continue;
        const QString name = QString::fromUtf8(dests[i].name);
        out.push_back(PrintDestination{name, name == defaultName});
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
    // As `lp` does: the destination with the options the user saved for it in lpoptions.
    const QByteArray wanted = name.toUtf8();
    h->dest = cupsGetNamedDest(h->http, name.isEmpty() ? nullptr : wanted.constData(), nullptr);
    if (!h->dest) return nullptr;
    h->destCount = 1;
    h->info = cupsCopyDestInfo(h->http, h->dest);
    if (!h->info) return nullptr;
    std::unique_ptr<CupsDestination> d(new CupsDestination);
    d->server_ = server;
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

bool CupsDestination::printsTwoSided() const {
    return cupsCheckDestSupported(h_->http, h_->dest, h_->info, CUPS_SIDES,
                                  CUPS_SIDES_TWO_SIDED_PORTRAIT) != 0;
}

JobOptions CupsDestination::savedOptions() const {
    const cups_dest_t* d = h_->dest;
    JobOptions saved;
    saved.copies = intOption(cupsGetOption(CUPS_COPIES, d->num_options, d->options));
    saved.sides = QString::fromUtf8(cupsGetOption(CUPS_SIDES, d->num_options, d->options));
    saved.numberUp = intOption(cupsGetOption(CUPS_NUMBER_UP, d->num_options, d->options));
    return saved;
}

bool CupsDestination::failed() {
    // libcups keeps its last IPP status until another request replaces it: a connection that
    // broke while a document was being sent would still read "successful-ok".
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        lastError_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    const int error = h_->http ? httpError(h_->http) : 0;
    if (error != 0)
        lastError_ = QString::fromLocal8Bit(std::strerror(error));
    else if (h_->http && httpGetStatus(h_->http) >= HTTP_STATUS_BAD_REQUEST)
        lastError_ = QString::fromUtf8(httpStatus(httpGetStatus(h_->http)));
    else
        lastError_ = QString::fromLocal8Bit(std::strerror(EPIPE));
    return false;
}

bool CupsDestination::createJob(const QString& title, const QString& media,
                                const JobOptions& choices) {
    // As `lp` sends them: every option the destination carries (the user's lpoptions among
    // them), the ones chosen here over them.
    cups_option_t* options = nullptr;
    int count = 0;
    const cups_dest_t* d = h_->dest;
    for (int i = 0; i < d->num_options; ++i)
        count = cupsAddOption(d->options[i].name, d->options[i].value, count, &options);
    if (choices.copies > 0)
        count = cupsAddOption(CUPS_COPIES, QByteArray::number(choices.copies).constData(), count,
                              &options);
    if (!choices.sides.isEmpty())
        count = cupsAddOption(CUPS_SIDES, choices.sides.toUtf8().constData(), count, &options);
    if (choices.numberUp > 0)
        count = cupsAddOption(CUPS_NUMBER_UP, QByteArray::number(choices.numberUp).constData(),
                              count, &options);
    if (!media.isEmpty())
        count = cupsAddOption("media", media.toUtf8().constData(), count, &options);
    httpSetTimeout(h_->http, kJobAnswerTimeoutSeconds, giveUp, nullptr);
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

int CupsDestination::socket() const { return h_->http ? httpGetFd(h_->http) : -1; }

void CupsDestination::cancelJob() {
    if (jobId_ <= 0) return;
    // The job's own connection may stand in the middle of a document; closing it ends that
    // request, and the cancel goes on a fresh one.
    httpClose(h_->http);
    h_->http = connectTo(server_);
    if (h_->http) cupsCancelDestJob(h_->http, h_->dest, jobId_);
    jobId_ = 0;
}
