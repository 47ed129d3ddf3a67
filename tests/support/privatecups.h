#pragma once

#include <memory>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own: its own configuration, spool and log folders in a
// temporary directory, listening only on a domain socket there (no TCP port), started with
// `cupsd -f` and stopped by its process id. Client programs of this process reach it through
// CUPS_SERVER; CUPS_SERVERROOT and HOME point into the same directory, so neither the
// machine's client.conf nor any lpoptions file takes part. Queues print through a backend
// script of its own that keeps every job's file in jobsFolder(), named by job id.
class PrivateCups {
public:
    // `listenOnLoopback`: also on a free TCP port of 127.0.0.1, for another scheduler to print
    // to.
    // `filters`: programs put into the scheduler's filter folder beside the system's own, and
    // `convs`: the text of a .convs file in its configuration folder, for the scheduler to
    // choose those filters.
    explicit PrivateCups(bool listenOnLoopback = false, const QStringList& filters = {},
                         const QString& convs = {});
    ~PrivateCups();

    // Empty when the scheduler runs, else why it cannot run here.
    QString unavailable() const { return unavailable_; }

    // A queue taking PDF as it is, with these PPD page sizes ("A4", "A3", "B4", "B5").
    bool addQueue(const QString& name, const QStringList& pageSizes, bool makeDefault);

    // A queue of this scheduler printing through IPP Everywhere to `uri` (lpadmin -m everywhere).
    bool addEverywhereQueue(const QString& name, const QString& uri);
    // The IPP address of a queue of this scheduler on the loopback port.
    QString ippUri(const QString& queue) const;
    // The collector takes this long per page of a job (a slow printer).
    void setMillisecondsPerPage(int ms);
    // Runs a CUPS administration command against this scheduler (cupsdisable, lpadmin -x ...).
    QString admin(const QString& program, const QStringList& args, int* exitCode = nullptr) const;

    QString socket() const;
    QString jobsFolder() const;
    // The title the job of a file in jobsFolder() had.
    QString jobTitle(const QString& jobFile) const;
    // The copies it was printed with (the backend's own argument).
    QString jobCopies(const QString& jobFile) const;
    // The HOME of this scheduler's clients (~/.cups/lpoptions lives there).
    QString home() const;
    // The scheduler dies (SIGKILL), as a crashed or killed print server does.
    void kill();
    // The scheduler stops answering (SIGSTOP) and goes on again (SIGCONT).
    void pause(bool paused);
    // The options it was printed with ("media=... job-uuid=...").
    QString jobOptions(const QString& jobFile) const;
    // The queue it was printed on.
    QString jobQueue(const QString& jobFile) const;
    // Every job of this scheduler with its status and reasons, as lpstat -l tells them.
    QString jobList() const;
    // Waits until the folder holds `count` job files; returns them in job order.
    QStringList waitForJobs(int count, int timeoutMs = 20000) const;

    // The scheduler's error log and queue states, for a failure message.
    QString diagnostics() const;

private:
    bool start();
    QString jobFacts(const QString& jobFile, const QString& suffix) const;
    void stop();
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) const;

    QTemporaryDir dir_;
    int port_ = 0;
    QStringList filters_;
    QString convs_;
    std::unique_ptr<QProcess> cupsd_;
    QString unavailable_;
    QByteArray oldServer_, oldServerRoot_, oldHome_;
};
