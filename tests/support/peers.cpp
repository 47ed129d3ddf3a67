/*
 * Starts external programs with posix_spawnp, measures their wall-clock time and peak memory, and
 * turns the figures into printed verdicts. The runners that fill a ProgramRun share one path:
 * spawn sets up the child's three standard streams, exitedWell waits for it and collects its
 * status and memory, and secondsSince closes the time span. Where a pipe is involved, the parent
 * drops its own write end right after the spawn, since a reader sees the end of the data only once
 * no writer is left. Failures come back as ok = false or an empty result, while timeProgram and
 * PrivateFolder's constructor throw.
 */
#include "peers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

// argv must hold at least the program name, because args[0] is what gets looked up and argv[0]
// names the program in the error messages.
double timeProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which outlive the call; the cast only satisfies
    // the spawn interface's char* type.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost " + argv[0]);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Status 0 and 1 both give a valid time; 2 and above, or death by a signal, throws.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        throw std::runtime_error(argv[0] + " failed");
    return seconds;
}

namespace {

// Starts argv with the given standard input and output files (or descriptors, when not -1);
// its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::string& input,
            const std::string& output, int outFd, int inFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor wins over a path. The copy made by dup2 loses close-on-exec, so the child keeps
    // it as its standard stream while the pipe's original descriptors close at exec.
    if (inFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                         O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for pid: whether it exited with status 0; its peak resident memory raises `peakBytes`.
bool exitedWell(pid_t pid, std::int64_t* peakBytes = nullptr) {
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and reports the resources of that child alone, so programs running
    // side by side don't mix their figures.
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return false;
    // Linux gives ru_maxrss in kB: 2048 becomes 2097152 bytes. Taking the maximum lets one
    // ProgramRun pass through several waits and keep the largest, and a child that failed still
    // counts.
    if (peakBytes) *peakBytes = std::max<std::int64_t>(*peakBytes, usage.ru_maxrss * 1024LL);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(argv, input, output, -1);
    ProgramRun r;
    r.ok = pid > 0 && exitedWell(pid, &r.peakBytes);
    r.seconds = secondsSince(start);
    return r;
}

ProgramRun runPipeline(const std::vector<std::string>& first,
                       const std::vector<std::string>& second, const std::string& input,
                       const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    ProgramRun r;
    int pipeFds[2];
    // Close-on-exec keeps the first program from holding the read end; otherwise it would not be
    // told by a broken pipe that the second had stopped reading.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
    const pid_t a = spawn(first, input, {}, pipeFds[1]);
    ::close(pipeFds[1]);
    const pid_t b = spawn(second, {}, output, -1, pipeFds[0]);
    ::close(pipeFds[0]);
    // Both are waited for, whatever became of the other.
    const bool firstOk = a > 0 && exitedWell(a, &r.peakBytes);
    const bool secondOk = b > 0 && exitedWell(b, &r.peakBytes);
    r.ok = firstOk && secondOk;
    r.seconds = secondsSince(start);
    return r;
}

ProgramRun runTogether(const std::vector<std::vector<std::string>>& argvs,
                       const std::vector<std::string>& outputs) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    // Programs without an entry in outputs get an empty path, which spawn turns into /dev/null.
    for (std::size_t i = 0; i < argvs.size(); ++i)
        pids.push_back(spawn(argvs[i], {}, i < outputs.size() ? outputs[i] : std::string(), -1));
    ProgramRun r;
    r.ok = true;
    // Every one started is waited for, whatever became of the others.
    for (const pid_t pid : pids) {
        // The wait comes before the result is merged: with r.ok on the left of one && chain, the
        // first failure would skip the remaining waits.
        const bool ok = pid > 0 && exitedWell(pid, &r.peakBytes);
        r.ok = r.ok && ok;
    }
    r.seconds = secondsSince(start);
    return r;
}

ProgramRun runReading(const std::vector<std::string>& argv,
                      const std::function<void(std::string_view)>& onOutput) {
    const auto start = std::chrono::steady_clock::now();
    ProgramRun r;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
    const pid_t pid = spawn(argv, {}, {}, pipeFds[1]);
    ::close(pipeFds[1]);
    // Pieces are at most 65536 bytes and may end in the middle of a line. The view handed on is
    // good only during the call, as the next read overwrites the buffer.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        onOutput(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(pipeFds[0]);
    r.ok = pid > 0 && exitedWell(pid, &r.peakBytes);
    r.seconds = secondsSince(start);
    return r;
}

std::string programOutput(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const pid_t pid = spawn(argv, {}, {}, pipeFds[1]);
    ::close(pipeFds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // The wait follows the reading, because a child with more output than the pipe holds would
    // block and never exit.
    if (pid <= 0 || !exitedWell(pid)) return {};
    return out;
}

PrivateFolder::PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelv-bench-XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so afterwards it holds the real folder name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool reportRatio(const char* what, double ours, const char* peer, double theirs, double target,
                 const char* unit, double scale) {
    // A peer time of 0 prints ratio 0 but counts as missed. With ours 0.012, theirs 0.010 and
    // target 1.5, the ratio is 1.20 and the target is met; scale changes only the printed figures,
    // here 12.00 and 10.00.
    const double ratio = theirs > 0 ? ours / theirs : 0;
    const bool met = theirs > 0 && ratio <= target;
    std::printf("%-44s %8.2f %s   %-10s %8.2f %s   ratio %5.2f   target <= %.2f   %s\n", what,
                ours * scale, unit, peer, theirs * scale, unit, ratio, target, verdict(met));
    return met;
}

std::int64_t pdfPages(const std::string& pdf) {
    const std::string info = programOutput({"pdfinfo", pdf});
    const auto at = info.find("Pages:");
    // The 6 skips "Pages:" and atoll passes over the blanks after it. Empty output from a failed
    // pdfinfo has no such label and gives 0.
    return at == std::string::npos ? 0 : std::atoll(info.c_str() + at + 6);
}

std::int64_t postscriptPages(const std::string& ps) {
    std::ifstream in(ps);
    std::string line;
    std::int64_t pages = 0;
    // Searching backwards from position 0 matches only at the start of a line. The colon keeps a
    // "%%Pages:" total from being counted as a page.
    while (std::getline(in, line))
        if (line.rfind("%%Page:", 0) == 0) ++pages;
    return pages;
}

}  // namespace bench
