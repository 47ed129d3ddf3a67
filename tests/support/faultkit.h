#pragma once

// Tools for making real faults happen to the code under test: a thread that acts like an
// unprivileged user, a small file system of the test's own, a watchdog against hangs and the
// process's resident memory.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <mutex>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace faultkit {

// Runs fn in a child process that is user and group nobody (65534) without supplementary groups;
// its result is the child's.
inline bool asNobody(const std::function<bool()>& fn) {
    constexpr uid_t nobody = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(2);
        ::_exit(fn() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Whether this build runs under AddressSanitizer (its memory figures and speed are not the
// program's own).
constexpr bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// While it lives, the calling thread has no right to pass over file permissions: root then
// meets EACCES on a mode-000 file or a folder without write permission like any user does.
// Capabilities belong to a thread, so the rest of the process (and every thread started
// meanwhile by other code) keeps its own. Active when the thread had the rights to give up.
class NoPermissionOverride {
public:
    NoPermissionOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        const unsigned mask =
            (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        if ((reduced[0].effective & mask) == 0) return;
        reduced[0].effective &= ~mask;
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~NoPermissionOverride() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

    // True when permissions now hold for this thread (given up here, or never held).
    bool holds() const { return active_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A tmpfs of `size` (mount option text, "64k") mounted on a fresh folder; unmounted and the
// folder removed at the end. unavailable() says why it could not be mounted.
class ScopedTmpfs {
public:
    ScopedTmpfs(const QString& folder, const char* size) : folder_(folder) {
        QDir().mkpath(folder_);
        options_ = std::string("size=") + size + ",mode=0755";
        if (::mount("tmpfs", native().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) !=
            0)
            why_ = QStringLiteral("mount -t tmpfs failed: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        else
            mounted_ = true;
    }
    ~ScopedTmpfs() {
        if (mounted_) ::umount2(native().c_str(), MNT_DETACH);
        QDir().rmdir(folder_);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    QString unavailable() const { return why_; }
    QString path() const { return folder_; }
    QString filePath(const QString& name) const { return QDir(folder_).filePath(name); }

    // Makes the whole file system read-only (for every thread and every process).
    bool makeReadOnly() {
        return ::mount(nullptr, native().c_str(), nullptr,
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
    }

private:
    std::string native() const { return QFile::encodeName(folder_).toStdString(); }

    QString folder_;
    std::string options_;
    QString why_;
    bool mounted_ = false;
};

// Ends the test program with a message when a step takes longer than it may: a hang shows as
// a failure naming the step, not as a test that never returns.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what) : what_(what) {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "HANG: %s did not finish in time\n", what_);
                std::fflush(stderr);
                std::_Exit(124);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    const char* what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

inline long residentKb() { return statusKb("VmRSS"); }
inline long peakResidentKb() { return statusKb("VmHWM"); }

// Starts a new peak: VmHWM becomes the present resident size.
inline bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace faultkit
