/*
 * Makes the benchmarks' input text and runs other programs for them under a clock. The text comes
 * out of an installed package through a shell pipeline, stays in memory after its first use, and
 * is repeated into cache files whose names carry their size, so that a later call can take them as
 * they are. Runs, pipelines and captured output share one helper that starts a program and one
 * that waits for it, and differ in how descriptors 0 and 1 are wired. Trouble with folders or the
 * source text throws, while a failed program shows in the returned result.
 */
#include "common/corpus.h"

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

namespace corpus {
namespace {

const char* kSource = "/usr/share/doc/debian/FAQ/debian-faq.ja.txt.gz";

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Comes after the read loop has drained the pipe: pclose waits for the shell, which could not
    // end while blocked on a full pipe.
    pclose(p);
    return out;
}

}  // namespace

std::string folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // A relative XDG_CACHE_HOME is passed over like an unset one, and HOME decides.
    if (cache && *cache == '/')
        base = cache;
    else if (home && *home)
        base = std::string(home) + "/.cache";
    else
        throw std::runtime_error("neither XDG_CACHE_HOME nor HOME is set");
    const std::string dir = base + "/zelv-bench";
    std::filesystem::create_directories(dir);
    // Set on each call, so a folder that already existed with wider access is narrowed as well.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return dir;
}

int checkArguments(int argc, char** argv, const char* usage,
                   std::initializer_list<const char*> flags, int positional) {
    int plain = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s %s\n", argv[0], usage);
            return 0;
        }
        bool known = false;
        for (const char* flag : flags) known = known || arg == flag;
        if (known) continue;
        // An option never reaches ++plain, so it uses up no positional place. With positional 1,
        // "300" makes plain 1 and passes; a further "400" makes it 2 and ends with status 2.
        if (arg.starts_with('-') || ++plain > positional) {
            std::fprintf(stderr, "%s: unknown argument '%s'\nusage: %s %s\n", argv[0], arg.c_str(),
                         argv[0], usage);
            return 2;
        }
    }
    return -1;
}

const std::string& baseText() {
    // Built on the first call only; if the lambda throws, the static stays unset and the next call
    // tries again.
    static const std::string text = [] {
        if (!std::filesystem::exists(kSource))
            throw std::runtime_error("install debian-faq-ja (scripts/install-deps)");
        std::string t =
            run(std::string("zcat ") + kSource + " | iconv -c -f UTF-8 -t CP932 | sed 's/$/\\r/'");
        if (t.empty()) throw std::runtime_error("empty corpus source");
        return t;
    }();
    return text;
}

std::string path(std::int64_t bytes) {
    std::string p = folder() + "/faq-" + std::to_string(bytes) + ".txt";
    // The exact size is the only test of a cached file: one of another length is made anew.
    if (std::filesystem::exists(p) &&
        static_cast<std::int64_t>(std::filesystem::file_size(p)) == bytes)
        return p;
    const std::string& base = baseText();
    // A name of this process's own: two benchmarks making the same corpus at once each write
    // their own copy and the last rename wins.
    const std::string part = p + "." + std::to_string(::getpid()) + ".tmp";
    std::ofstream out(part, std::ios::binary);
    std::int64_t left = bytes;
    // Whole copies, then a cut one: with a base of 400 bytes and 1,000 asked, the writes are 400,
    // 400 and 200.
    while (left > 0) {
        std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(base.size()));
        out.write(base.data(), n);
        left -= n;
    }
    // Closed before the rename, so the buffered end of the text is written out before the file
    // takes its final name.
    out.close();
    std::filesystem::rename(part, p);
    return p;
}

double timeCommand(const std::string& command) {
    auto start = std::chrono::steady_clock::now();
    int rc = std::system((command + " >/dev/null 2>&1").c_str());
    (void)rc;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

// Starts argv with the given standard input and output files (or descriptors, when not -1);
// its pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::string& input,
            const std::string& output, int outFd, int inFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor wins over a path. The copy dup2 makes is not close-on-exec, so a pipe end
    // opened with O_CLOEXEC reaches the program only under its standard number.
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
    // The pointers lead into argv's own strings, which outlive the call; argv must hold at least
    // the program's name.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool exitedWell(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, which is then taken up again; any other error counts as
    // failure.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(argv, input, output, -1);
    ProgramRun r;
    // The test of pid comes first because waitpid(-1) would wait for any child at all.
    r.ok = pid > 0 && exitedWell(pid);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

ProgramRun runPipeline(const std::vector<std::string>& first,
                       const std::vector<std::string>& second, const std::string& input) {
    const auto start = std::chrono::steady_clock::now();
    ProgramRun r;
    int pipeFds[2];
    // Close-on-exec keeps spare pipe ends out of both programs: a second program holding the write
    // end itself would never see end of file.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return r;
    const pid_t a = spawn(first, input, {}, pipeFds[1]);
    ::close(pipeFds[1]);
    // By now the parent's write end is closed, so only the first program keeps the pipe open for
    // writing.
    const pid_t b = spawn(second, {}, {}, -1, pipeFds[0]);
    ::close(pipeFds[0]);
    // Both are waited for, whatever became of the other.
    const bool firstOk = a > 0 && exitedWell(a);
    const bool secondOk = b > 0 && exitedWell(b);
    r.ok = firstOk && secondOk;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
        // Read to the end before waiting, since a program with more output than the pipe holds
        // would otherwise block. If none started, the write end is already closed and the first
        // read returns 0.
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // Output gathered before a failure is dropped.
    if (pid <= 0 || !exitedWell(pid)) return {};
    return out;
}

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/zelv-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::int64_t peakRss() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in units of 1,024 bytes: 2,048 becomes 2,097,152. It is a high-water
    // mark and never falls during the process.
    return static_cast<std::int64_t>(u.ru_maxrss) * 1024;
}

}  // namespace corpus
