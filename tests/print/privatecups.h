#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// A CUPS scheduler of the test's own: its own configuration, spool and log folders in a
// temporary directory, listening only on a domain socket there (no TCP port), started with
// `cupsd -f` and stopped by its process id. Client programs of this process reach it through
// CUPS_SERVER; CUPS_SERVERROOT and HOME point into the same directory, so neither the
// machine's client.conf nor any lpoptions file takes part. Queues print through a backend
// script of its own that keeps every job's file in jobsFolder(), named by job id.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();

    // Empty when the scheduler runs, else why it cannot run here.
    QString unavailable() const { return unavailable_; }

    // A queue taking PDF as it is, with these PPD page sizes ("A4", "A3", "B4", "B5").
    bool addQueue(const QString& name, const QStringList& pageSizes, bool makeDefault);

    QString socket() const;
    QString jobsFolder() const;
    // Waits until the folder holds `count` job files; returns them in job order.
    QStringList waitForJobs(int count, int timeoutMs = 20000) const;

    // The scheduler's error log and queue states, for a failure message.
    QString diagnostics() const;

private:
    bool start();
    void stop();
    QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    QString unavailable_;
    QByteArray oldServer_, oldServerRoot_, oldHome_;
};
