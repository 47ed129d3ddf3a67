/*
 * Runs a private cupsd out of a temporary folder and drives it with CUPS's own command-line
 * programs. The constructor checks what the scheduler needs, then start() builds the folder tree,
 * writes the configuration, points the process environment at it and polls until lpstat gets an
 * answer. If that fails, unavailable_ keeps the reason and stop() puts the environment back. A
 * queue gets a PPD generated here and prints through a shell backend, which leaves each job in the
 * jobs folder as a PDF with small text files beside it; waitForJobs() and the job getters read
 * that folder.
 */
#include "privatecups.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

struct PaperEntry {
    const char* name;
    int width, height;  // points
};
// A page size reaches a queue only if its name stands in this table, since ppdFor() drops names it
// does not find. Sizes are portrait, width first, the order in which the PPD lines take them.
constexpr PaperEntry kPapers[] = {
    {"A3", 842, 1191}, {"A4", 595, 842}, {"B4", 729, 1032}, {"B5", 516, 729}};

// Replaces the whole file with the text as UTF-8. An empty perms leaves the mode the file was
// created with; otherwise the mode is set once the file is closed, and the result of that is
// returned.
bool writeText(const QString& path, const QString& text, QFileDevice::Permissions perms = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(text.toUtf8());
    f.close();
    return perms ? f.setPermissions(perms) : true;
}

// The first size becomes the default of all four paper entries, so the order of the list matters;
// an empty list gives an empty default name. The cupsFilter2 line names application/pdf as source
// and as destination, at cost 0 and with "-" for no program, so PDF needs no conversion for this
// queue.
QString ppdFor(const QStringList& sizes) {
    QString ppd = QStringLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZELVTEST.PPD\"\n"
        "*Manufacturer: \"Zelv\"\n*Product: \"(Zelv test queue)\"\n*ModelName: \"Zelv test "
        "queue\"\n"
        "*ShortNickName: \"Zelv test queue\"\n*NickName: \"Zelv test queue\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
        "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n");
    const QString first = sizes.value(0);
    auto section = [&](const QString& key, const QString& body) {
        QString s = QStringLiteral(
                        "*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n"
                        "*Default%1: %2\n")
                        .arg(key, first);
        s += body;
        s += QStringLiteral("*CloseUI: *%1\n").arg(key);
        return s;
    };
    QString pageSize, region, area, dimension;
    // Looping over the requested names on the outside keeps the choices in the caller's order, not
    // the table's.
    for (const QString& name : sizes)
        for (const PaperEntry& p : kPapers) {
            if (name != QLatin1String(p.name)) continue;
            const QString code = QStringLiteral("\"<</PageSize[%1 %2]>>setpagedevice\"\n")
                                     .arg(p.width)
                                     .arg(p.height);
            pageSize += QStringLiteral("*PageSize %1/%1: ").arg(name) + code;
            region += QStringLiteral("*PageRegion %1/%1: ").arg(name) + code;
            // The corners are lower left, then upper right, with a margin of 12 points on each
            // side: A4 at 595 by 842 gives "12 12 583 830".
            area += QStringLiteral("*ImageableArea %1/%1: \"12 12 %2 %3\"\n")
                        .arg(name)
                        .arg(p.width - 12)
                        .arg(p.height - 12);
            dimension += QStringLiteral("*PaperDimension %1/%1: \"%2 %3\"\n")
                             .arg(name)
                             .arg(p.width)
                             .arg(p.height);
        }
    ppd += section(QStringLiteral("PageSize"), pageSize);
    ppd += section(QStringLiteral("PageRegion"), region);
    ppd += QStringLiteral("*DefaultImageableArea: %1\n").arg(first) + area;
    ppd += QStringLiteral("*DefaultPaperDimension: %1\n").arg(first) + dimension;
    // Both sides of the sheet, so that a print server's queue offers them to its clients.
    ppd += QStringLiteral(
        "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n"
        "*DefaultDuplex: None\n*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
        "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
        "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n"
        "*CloseUI: *Duplex\n");
    return ppd;
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    // The port stays 0 here, which asks the kernel to pick a free one; getsockname() then tells
    // which. Closing the socket releases the number for cupsd to listen on. If a call fails the
    // result is 0, which the class treats as having no TCP port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace

PrivateCups::PrivateCups(bool listenOnLoopback, const QStringList& filters, const QString& convs)
    : filters_(filters), convs_(convs) {
    if (listenOnLoopback) port_ = freeLoopbackPort();
    // Saved before the first early return, because the destructor restores these three variables
    // even when no scheduler was started.
    oldServer_ = qgetenv("CUPS_SERVER");
    oldServerRoot_ = qgetenv("CUPS_SERVERROOT");
    oldHome_ = qgetenv("HOME");
    if (geteuid() != 0) {
        unavailable_ = QStringLiteral("a private cupsd needs root (its backends run as root)");
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd"))) {
        unavailable_ = QStringLiteral("cupsd is not installed (Debian package cups)");
        return;
    }
    if (!dir_.isValid()) {
        unavailable_ = QStringLiteral("no temporary folder");
        return;
    }
    // start() can fail after it has changed the environment, and with cupsd still running. stop()
    // undoes both and leaves the reason in unavailable_ as it is.
    if (!start()) stop();
}

// dir_ is a member, so its folder is removed only after this body, when the scheduler has been
// stopped.
PrivateCups::~PrivateCups() { stop(); }

QString PrivateCups::socket() const { return dir_.filePath(QStringLiteral("cups.sock")); }
QString PrivateCups::jobsFolder() const { return dir_.filePath(QStringLiteral("jobs")); }

QString PrivateCups::admin(const QString& program, const QStringList& args, int* exitCode) const {
    return run(program, args, exitCode);
}

// Needs an object made with listenOnLoopback; without it port_ is 0 and the address leads to no
// scheduler.
QString PrivateCups::ippUri(const QString& queue) const {
    return QStringLiteral("ipp://127.0.0.1:%1/printers/%2").arg(port_).arg(queue);
}

// The backend script reads this file anew for each job and multiplies the number by the job's page
// count. It is written in seconds with a decimal point: 250 ms becomes "0.250", so a job of three
// pages is held for 0.75 seconds.
void PrivateCups::setMillisecondsPerPage(int ms) {
    writeText(dir_.filePath(QStringLiteral("delay")), QString::number(ms / 1000.0, 'f', 3));
}

QString PrivateCups::jobTitle(const QString& jobFile) const {
    return jobFacts(jobFile, QStringLiteral(".title"));
}

QString PrivateCups::jobQueue(const QString& jobFile) const {
    return jobFacts(jobFile, QStringLiteral(".queue"));
}

QString PrivateCups::jobCopies(const QString& jobFile) const {
    return jobFacts(jobFile, QStringLiteral(".copies"));
}

QString PrivateCups::home() const { return dir_.filePath(QStringLiteral("home")); }

// cupsd_ stays set but no longer running, so a later pause() does nothing and stop() goes straight
// on to restoring the environment.
void PrivateCups::kill() {
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning) {
        cupsd_->kill();  // SIGKILL to the process this object started
        cupsd_->waitForFinished(5000);
    }
}

void PrivateCups::pause(bool paused) {
    // The leading :: is needed because the member kill() hides the system call. A process halted
    // by SIGSTOP has not ended, so QProcess still counts it as running and the later SIGCONT
    // passes this test too.
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(cupsd_->processId()), paused ? SIGSTOP : SIGCONT);
}

QString PrivateCups::jobOptions(const QString& jobFile) const {
    return jobFacts(jobFile, QStringLiteral(".options"));
}

QString PrivateCups::jobFacts(const QString& jobFile, const QString& suffix) const {
    // The backend names a job's files alike except for the suffix, so 00000012.pdf leads to
    // 00000012.title in the same folder. A file that cannot be opened gives a null string;
    // trimming takes off the newline the script writes after each value.
    QFile f(QFileInfo(jobFile).path() + QLatin1Char('/') + QFileInfo(jobFile).completeBaseName() +
            suffix);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString PrivateCups::run(const QString& program, const QStringList& args, int* exitCode) const {
    QProcess p;
    // Always this scheduler, whichever one the process environment points at now.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socket());
    env.insert(QStringLiteral("CUPS_SERVERROOT"), dir_.filePath(QStringLiteral("conf")));
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    p.setProcessEnvironment(env);
    // Error messages arrive in the returned text together with normal output, which is what
    // callers put into unavailable_.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // This is also false when the program could not be started at all, so that case reports -1 as
    // well, without waiting the two minutes.
    if (!p.waitForFinished(120000)) {
        // A command that did not end is a failure, not the exit code of a running process.
        p.kill();
        p.waitForFinished(5000);
        if (exitCode) *exitCode = -1;
        return QString::fromLocal8Bit(p.readAll());
    }
    // A program ended by a signal has no meaningful exit code and is reported as -1, so callers
    // need only compare with 0.
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The order matters: folders first, then the programs and configuration inside them, then the
// environment, and cupsd last, since it reads all of this as it starts. On failure the reason is
// in unavailable_, and the caller has to run stop().
bool PrivateCups::start() {
    const QString root = dir_.path();
    QDir d(root);
    for (const char* sub : {"conf", "conf/ppd", "bin", "bin/backend", "bin/daemon", "spool",
                            "spool/tmp", "cache", "state", "log", "jobs", "home"})
        d.mkpath(QString::fromLatin1(sub));
    // ServerBin is set to the bin folder below, so the helpers, filters and backends that cupsd
    // looks up there must all be present under it.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"),
                d.filePath(QStringLiteral("bin/daemon/cups-exec")));
    // One link to the system's filter folder is enough when nothing is added. With filters of the
    // test's own a real folder is needed, because a file written through the link would land in
    // the system's folder.
    if (filters_.isEmpty()) {
        QFile::link(QStringLiteral("/usr/lib/cups/filter"),
                    d.filePath(QStringLiteral("bin/filter")));
    } else {
        // The system's filters, and copies of the test's own that the scheduler's user can run.
        d.mkpath(QStringLiteral("bin/filter"));
        const QDir system(QStringLiteral("/usr/lib/cups/filter"));
        for (const QString& f : system.entryList(QDir::Files | QDir::System))
            QFile::link(system.filePath(f), d.filePath(QStringLiteral("bin/filter/") + f));
        for (const QString& f : filters_) {
            const QString copy =
                d.filePath(QStringLiteral("bin/filter/") + QFileInfo(f).fileName());
            // A filter may bear the name of a system one, whose link is then already here.
            // QFile::copy() does not overwrite, so the link is removed first and the test's
            // program takes its place.
            QFile::remove(copy);
            QFile::copy(f, copy);
            QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
        }
    }
    if (!convs_.isEmpty()) writeText(d.filePath(QStringLiteral("conf/zelvtest.convs")), convs_);
    // The IPP backend, for queues that print to another scheduler: owner-only, so it runs as
    // root as the collector does. Filters run as the scheduler's user, who may pass through
    // (not read) this folder to reach them.
    const QString ipp = d.filePath(QStringLiteral("bin/backend/ipp"));
    // Copied, not linked: changing permissions follows a link and would alter the system's own
    // backend.
    QFile::copy(QStringLiteral("/usr/lib/cups/backend/ipp"), ipp);
    QFile(ipp).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    // QTemporaryDir makes its folder accessible to the owner alone; this widens the mode to 0711.
    QFile(root).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                               QFileDevice::ExeOther);

    // CUPS calls a backend without arguments to list devices, else with job id, user, title,
    // copies, options and perhaps a file; without the file the data comes on standard input. The
    // data goes to a hidden .tmp name first, then the side files are written, then the delay
    // passes, and only the final mv makes the .pdf appear. Whoever sees the PDF can thus rely on
    // it being whole and its side files being there. Job 12 becomes 00000012.pdf, and the zero
    // padding makes name order equal job order.
    const QString backend = QStringLiteral(
                                "#!/bin/sh\n"
                                "[ $# -eq 0 ] && { echo 'direct zelvcollect \"Unknown\" \"Zelv "
                                "test collector\"'; exit 0; }\n"
                                "out='") +
                            jobsFolder() +
                            QStringLiteral(
                                "'\n"
                                "n=$(printf '%08d' \"$1\")\n"
                                "if [ -n \"$6\" ]; then cat \"$6\" > \"$out/.$n.tmp\"; else cat > "
                                "\"$out/.$n.tmp\"; fi\n"
                                "printf '%s\\n' \"$3\" > \"$out/$n.title\"\n"
                                "printf '%s\\n' \"$5\" > \"$out/$n.options\"\n"
                                "printf '%s\\n' \"$4\" > \"$out/$n.copies\"\n"
                                "printf '%s\\n' \"$PRINTER\" > \"$out/$n.queue\"\n"
                                "d=$(cat '") +
                            dir_.filePath(QStringLiteral("delay")) +
                            QStringLiteral(
                                "' 2>/dev/null)\n"
                                "if [ -n \"$d\" ]; then p=$(pdfinfo \"$out/.$n.tmp\" | sed -n "
                                "'s/^Pages: *//p'); sleep $(awk \"BEGIN{print ${p:-1}*$d}\"); fi\n"
                                "mv \"$out/.$n.tmp\" \"$out/$n.pdf\"\n");
    // Owner-only, so cupsd runs it as root and it can write into this private folder.
    writeText(d.filePath(QStringLiteral("bin/backend/zelvcollect")), backend,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString files =
        QStringLiteral(
            "ServerRoot %1/conf\nServerBin %1/bin\nDataDir /usr/share/cups\n"
            "DocumentRoot /usr/share/cups/doc-root\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
            "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
            "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nSystemGroup root\n"
            "Printcap %1/printcap\nSandboxing Relaxed\nFileDevice No\n")
            .arg(root);
    // All three values go into one arg() call, so a percent sign inside the socket path is not
    // taken for a further placeholder. The second is empty when port_ is 0, which leaves the
    // domain socket as the only listener.
    const QString conf =
        QStringLiteral(
            "LogLevel %3\nListen %1\n%2Browsing No\nWebInterface No\nDefaultAuthType None\n"
            "PreserveJobFiles No\nPreserveJobHistory No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n"
            "</Policy>\n")
            .arg(socket(), port_ ? QStringLiteral("Listen 127.0.0.1:%1\n").arg(port_) : QString(),
                 // ZELV_CUPS_LOGLEVEL=debug: the schedulers' whole story in diagnostics().
                 qEnvironmentVariable("ZELV_CUPS_LOGLEVEL", QStringLiteral("warn")));
    writeText(d.filePath(QStringLiteral("conf/cups-files.conf")), files);
    writeText(d.filePath(QStringLiteral("conf/cupsd.conf")), conf);
    writeText(d.filePath(QStringLiteral("conf/client.conf")), QString());

    // These change the whole test process, so CUPS calls made in it, and programs it starts later,
    // reach this scheduler too. stop() takes them back.
    qputenv("CUPS_SERVER", socket().toLocal8Bit());
    qputenv("CUPS_SERVERROOT", d.filePath(QStringLiteral("conf")).toLocal8Bit());
    qputenv("HOME", d.filePath(QStringLiteral("home")).toLocal8Bit());

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground and does not fork away, so the process id QProcess
    // holds is the scheduler's own; kill(), pause() and stop() depend on that.
    cupsd_->start(
        QStringLiteral("/usr/sbin/cupsd"),
        {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("conf/cupsd.conf")),
         QStringLiteral("-s"), d.filePath(QStringLiteral("conf/cups-files.conf"))});
    if (!cupsd_->waitForStarted(5000)) {
        unavailable_ = QStringLiteral("cupsd did not start: ") + cupsd_->errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // A started process does not yet answer requests, so lpstat is asked every 50 ms for up to 10
    // seconds. The loop ends early when cupsd has already exited, for instance over a bad
    // configuration.
    while (clock.elapsed() < 10000) {
        int rc = -1;
        const QString out = run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &rc);
        if (rc == 0 && out.contains(QStringLiteral("is running"))) return true;
        if (cupsd_->state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    QFile log(d.filePath(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    // Early errors may go to cupsd's own output before its log is in use, so both are joined into
    // the reason.
    unavailable_ = QStringLiteral("the private cupsd did not come up: ") +
                   QString::fromLocal8Bit(cupsd_->readAll() + log.readAll()).trimmed();
    return false;
}

// May run twice, after a failed start and again from the destructor: the second time cupsd_ is
// null and the same old values are set once more.
void PrivateCups::stop() {
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning) {
        cupsd_->terminate();  // SIGTERM to the process this object started
        // A scheduler left halted by pause(true) cannot act on SIGTERM. It uses up these 10
        // seconds, and SIGKILL, which also works on a halted process, then ends it.
        if (!cupsd_->waitForFinished(10000)) {
            cupsd_->kill();
            cupsd_->waitForFinished(5000);
        }
    }
    cupsd_.reset();
    auto restore = [](const char* name, const QByteArray& old) {
        // Null means the variable was not set, so it is removed again; one that was set but empty
        // comes back empty. When several objects live at once, they must be destroyed in reverse
        // order of creation to end at the original values.
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    };
    restore("CUPS_SERVER", oldServer_);
    restore("CUPS_SERVERROOT", oldServerRoot_);
    restore("HOME", oldHome_);
}

bool PrivateCups::addQueue(const QString& name, const QStringList& pageSizes, bool makeDefault) {
    const QString ppd = dir_.filePath(name + QStringLiteral(".ppd"));
    writeText(ppd, ppdFor(pageSizes));
    int rc = -1;
    // The scheme of the device URI is the file name of the backend script, which is how cupsd
    // finds it. After -p, -E enables the queue and lets it accept jobs. Sharing it lets another
    // scheduler print to it over the loopback port.
    const QString out = run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("zelvcollect:/"), QStringLiteral("-P"), ppd,
                             QStringLiteral("-o"), QStringLiteral("printer-is-shared=true")},
                            &rc);
    if (rc != 0) {
        // unavailable() then returns this text although the scheduler itself is still running.
        unavailable_ = QStringLiteral("lpadmin failed: ") + out;
        return false;
    }
    if (makeDefault) {
        run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}, &rc);
        if (rc != 0) return false;
    }
    return true;
}

// With "everywhere" lpadmin asks the printer at uri for its abilities instead of reading a PPD
// file, so the target queue must exist and answer before this is called.
bool PrivateCups::addEverywhereQueue(const QString& name, const QString& uri) {
    int rc = -1;
    const QString out = run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                             uri, QStringLiteral("-m"), QStringLiteral("everywhere")},
                            &rc);
    if (rc != 0) unavailable_ = QStringLiteral("lpadmin -m everywhere failed: ") + out;
    return rc == 0;
}

QStringList PrivateCups::waitForJobs(int count, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    QStringList files;
    // The folder is read at least once, even with a timeout of 0. The count covers the jobs
    // collected since the scheduler started, not just new ones, and the result can hold more files
    // than asked for, or fewer after a timeout, so callers must check its size.
    do {
        files.clear();
        for (const QString& f :
             QDir(jobsFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            files << QDir(jobsFolder()).filePath(f);
        if (files.size() >= count) break;
        QThread::msleep(50);
    } while (clock.elapsed() < timeoutMs);
    return files;
}

QString PrivateCups::diagnostics() const {
    QFile log(dir_.filePath(QStringLiteral("log/error_log")));
    log.open(QIODevice::ReadOnly);
    // The log is followed by the state of queues and scheduler (-t) and then by the job list,
    // where "-W all" adds completed jobs to the pending ones.
    return QString::fromLocal8Bit(log.readAll()) +
           run(QStringLiteral("lpstat"), {QStringLiteral("-t")}) +
           run(QStringLiteral("lpstat"),
               {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")});
}

QString PrivateCups::jobList() const {
    return run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"),
                                          QStringLiteral("-l"), QStringLiteral("-o")});
}
