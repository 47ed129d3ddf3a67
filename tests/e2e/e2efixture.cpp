/*
 * Drives the built program from outside, as a user at a desktop would, on a private X server with
 * its own window manager. SetUp brings up Xvfb, then openbox once the display number is known;
 * startZelv launches the copied program there, and TearDown stops what is left. Commands that
 * finish by themselves go through capture, long-running ones through spawn, whose pids stay in
 * members that become -1 once the process is reaped. Windows are found by title and watched by
 * polling against a deadline. Click positions come from a second copy of the windows, laid out
 * inside the test process.
 */
#include "e2efixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include "app/app.h"
#include "document/textfile.h"
#include "testapp.h"
#include "windows/editor/frmedit.h"
#include "windows/find/frmfind.h"
#include "windows/main/frmstartoption.h"
#include "windows/main/frmzelv.h"
#include "windows/main/japanesesetup.h"
#include "windows/preview/frmpreview.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// An overload beside the pause() of unistd.h, which takes no argument and waits for a signal; the
// int argument selects this one.
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool onPath(const char* tool) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// The pointers lead into the given strings, so these must outlive the result and stay unchanged
// until exec. The closing null pointer is how execvpe finds the end of the array.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// The environment of this process with the given NAME=value entries put over it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& over) {
    std::vector<std::string> env;
    // The '=' is part of the comparison so that only whole names match: an inherited
    // QT_SCALE_FACTOR is not taken as overridden by an entry for QT_SCALE_FACTOR_ROUNDING_POLICY.
    auto overridden = [&over](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('='));
        for (const std::string& o : over)
            if (o.compare(0, name.size() + 1, name + "=") == 0) return true;
        return false;
    };
    // Overridden entries are left out rather than followed by a second one, since a lookup by name
    // finds the first of two.
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.emplace_back(*e);
    env.insert(env.end(), over.begin(), over.end());
    return env;
}

// Runs a command to its end (killed after timeoutMs) and returns its standard output.
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    int timeoutMs = 10000) {
    int out[2];
    // Close-on-exec keeps both pipe ends out of other programs. The command writes through the
    // copy that dup2 puts on its standard output, which does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    // Arguments and environment are built before fork, so the child has only to redirect and exec.
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = mergedEnvironment(env);
    std::vector<char*> cargs = cStrings(args);
    std::vector<char*> cenv = cStrings(envs);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDERR_FILENO);
        execvpe(cargs[0], cargs.data(), cenv.data());
        // _exit skips the exit handlers and stdio buffers the child inherited from the test
        // process. 127 is the shell's usual status for a command that could not be run.
        _exit(127);
    }
    // Were the write end left open here, read would never report the end of the output.
    close(out[1]);
    std::string result;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        // The time left is worked out anew each round, so the limit holds for the whole run, not
        // for each read: with 10000 ms and output after 4000 ms, the next poll waits at most 6000
        // ms.
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) break;
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, left) <= 0) break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (pid > 0) {
        // 0 means the command still runs, because time ran out or because it closed its output
        // before exiting. It is killed and then waited for, so no zombie remains; the output read
        // so far is still returned.
        if (waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    return result;
}

// The Japanese locale when the machine has it, otherwise a UTF-8 one.
std::string userLocale() {
    // No entries are passed because baseEnvironment itself calls this function; using it here
    // would recurse without end.
    const std::string all = capture({"locale", "-a"}, {});
    for (const char* name : {"ja_JP.utf8", "ja_JP.UTF-8"})
        if (all.find(name) != std::string::npos) return "ja_JP.UTF-8";
    return "C.UTF-8";
}

// xdotool searches by regular expression, so characters of a title with a meaning there are
// escaped and the whole name has to match.
QString regexExact(const QString& title) {
    return QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
}

// The value after "label" on a line of xwininfo's report.
int reportValue(const std::string& report, const std::string& label) {
    // Only the first occurrence of the label counts. atoi skips the blanks after it and stops at
    // the first character that is no digit; a missing label gives 0.
    const size_t at = report.find(label);
    if (at == std::string::npos) return 0;
    return std::atoi(report.c_str() + at + label.size());
}

// An empty report, as from a window that has gone, yields a rectangle of width 0, which waitWindow
// turns down by its width check.
QRect reportRect(const std::string& report) {
    return QRect(reportValue(report, "Absolute upper-left X:"),
                 reportValue(report, "Absolute upper-left Y:"), reportValue(report, "Width:"),
                 reportValue(report, "Height:"));
}

// One copy of the program's windows on test doubles, laid out as the program lays them out.
struct LayoutCopy {
    LayoutCopy() {
        // A function-local static runs the Japanese setup once per process, however many copies
        // are made. The application object must already exist.
        static const bool japanese = setUpJapanese(*QCoreApplication::instance());
        (void)japanese;
    }
    TestApp run;
};

// The window comes from the copy's own Windows object, so the copy has to stay alive while the
// reference is used.
QWidget& windowOf(LayoutCopy& copy, Form form) {
    Windows& w = copy.run.app->windows;
    switch (form) {
        case Form::Main:
            return w.zelv();
        case Form::Editor:
            return w.edit();
        case Form::Preview:
            return w.preview();
        case Form::Find:
            return w.find();
        case Form::StartOption:
            return w.startoption();
    }
    return w.zelv();
}

}  // namespace

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// With follow false a symbolic link is described itself, not its target.
struct stat statOf(const QString& path, bool follow) {
    struct stat st {};
    if (follow)
        ::stat(native(path).constData(), &st);
    else
        ::lstat(native(path).constData(), &st);
    return st;
}

// Hex makes line ends and encodings visible in a failure message: "a\r\n" becomes "61 0d 0a".
std::string shown(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toStdString();
}

void E2ETest::SetUp() {
    // A skip leaves SetUp at once, but GoogleTest still calls TearDown, which therefore has to
    // cope with processes that were never started.
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(home());
    QDir().mkpath(programDir());
    const QString built = QStringLiteral(ZELV_BINARY_DIR);
    // The program runs from a copy in the scratch folder, so runAsUser can change the owner of its
    // files without touching the build.
    for (const char* file : {"zelv", "zelv.txt"})
        ASSERT_TRUE(QFile::copy(built + QLatin1Char('/') + QLatin1String(file),
                                programDir() + QLatin1Char('/') + QLatin1String(file)))
            << "the built program is missing: " << file;

    // -displayfd: the server writes the display number it took to the descriptor. -noreset:
    // the server stays as it is when its last client goes, so a program started just then
    // can connect.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3",   "-screen", "0", screen_, "-dpi",
                                     "96",   "-nolisten",  "tcp", "-noreset"};
    // The environment goes over unchanged: baseEnvironment names the display, which is not known
    // until the server has answered.
    std::vector<std::string> env = mergedEnvironment({});
    std::vector<char*> cargs = cStrings(argv);
    std::vector<char*> cenv = cStrings(env);
    const std::string log = path(QStringLiteral("xvfb.log")).toStdString();
    xvfb_ = fork();
    if (xvfb_ == 0) {
        // 3 is the number given to -displayfd above; the two must agree.
        dup2(fds[1], 3);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    // With the write end closed here, a server that dies early ends the read at once instead of
    // using up the wait.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buffer[32];
    // The number may arrive in pieces, so only the newline proves it complete; the 10 s apply to
    // each wait for more.
    while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        // stop resets the pid, so the second stop in TearDown does nothing.
        stop(xvfb_);
        GTEST_SKIP() << "Xvfb could not start: "
                     << readFile(QString::fromStdString(log)).toStdString();
    }
    display_ = QLatin1Char(':') + QString::fromStdString(number).trimmed();

    // openbox can start only now, because baseEnvironment passes on display_.
    openbox_ = spawn({"openbox"}, baseEnvironment(), path(QStringLiteral("openbox.log")));
    // The window manager is up once it owns the screen's manager selection.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        const std::string root = capture({"xwininfo", "-root", "-children"}, baseEnvironment());
        if (root.find("\"Openbox\"") != std::string::npos) break;
        pause(50);
    }
}

// Clients go before the window manager and the server last, so none of them loses its display
// while it is still running.
void E2ETest::TearDown() {
    for (pid_t& tool : tools_) stop(tool);
    stop(zelv_);
    stop(clipboardOwner_);
    stop(openbox_);
    stop(xvfb_);
}

std::vector<std::string> E2ETest::baseEnvironment() const {
    // An entry with nothing after '=' blanks out the machine's own value. LC_ALL must be blank
    // because it would override LANG; a scale factor from the machine would shift the controls
    // away from the positions clickControl works out.
    return {"DISPLAY=" + display_.toStdString(),
            "HOME=" + home().toStdString(),
            "XDG_CONFIG_HOME=" + home().toStdString() + "/.config",
            "XDG_CURRENT_DESKTOP=",
            "XDG_SESSION_TYPE=x11",
            "WAYLAND_DISPLAY=",
            "QT_QPA_PLATFORM=xcb",
            "QT_SCALE_FACTOR=",
            "QT_QPA_PLATFORMTHEME=",
            "LANG=" + userLocale(),
            "LC_ALL=",
            "ZELV_PDF_DIR=" + dir_.filePath(QStringLiteral("pdf")).toStdString(),
            "PRINTER=",
            "CUPS_SERVER=/nonexistent/cups.sock"};
}

// Returns at once, without waiting for the program to be ready; callers poll for its effect. A
// failed exec shows only as a child that ended with 127. The log is appended to, so a second start
// in one test keeps the output of the first.
pid_t E2ETest::spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                     const QString& log) {
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = mergedEnvironment(env);
    std::vector<char*> cargs = cStrings(args);
    std::vector<char*> cenv = cStrings(envs);
    const std::string logFile = log.toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execvpe(cargs[0], cargs.data(), cenv.data());
        _exit(127);
    }
    return pid;
}

void E2ETest::stop(pid_t& pid) {
    // The guard matters beyond saving work: kill with -1 signals every process the caller may
    // signal, and with 0 the caller's own group.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            // Once reaped, the number may be given to another process, so it is forgotten here.
            pid = -1;
            return;
        }
        pause(20);
    }
    // SIGKILL cannot be ignored, so the blocking wait after it comes to an end.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// An existing file of that name is replaced. The bytes are flushed and the file closed when f goes
// out of scope, before another program is given the path.
QString E2ETest::writeFile(const QString& name, const QByteArray& bytes) const {
    const QString p = path(name);
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return p;
}

QByteArray E2ETest::readFile(const QString& path) { return TestApp::readFile(path); }

QByteArray E2ETest::sjis(const QString& text) { return TestApp::sjis(text); }

// Lies below the XDG_CONFIG_HOME set in baseEnvironment; the two have to change together.
QString E2ETest::userStoreFile() const { return home() + QStringLiteral("/.config/Zelv/Zelv.ini"); }

// An empty waitFor returns right after the launch, for runs where no window is expected. A failed
// assertion leaves only this function, not the calling test.
void E2ETest::startZelv(const QStringList& args, const QString& waitFor) {
    ASSERT_FALSE(display_.isEmpty());
    std::vector<std::string> argv;
    // setpriv replaces itself with the program, so zelv_ is still the program's own pid for
    // signals and waiting.
    if (user_)
        argv = {"setpriv", "--reuid=" + std::to_string(user_->first),
                "--regid=" + std::to_string(user_->second), "--clear-groups", "--"};
    argv.push_back((programDir() + QStringLiteral("/zelv")).toStdString());
    // Bytes of names that are not UTF-8 are carried in the text; they go out as bytes.
    for (const QString& a : args) argv.push_back(nativeName(a).toStdString());
    // mergedEnvironment filters only inherited entries, so a base entry the test sets itself has
    // to be dropped here. With QT_SCALE_FACTOR=2 in programEnvironment_, the blank
    // QT_SCALE_FACTOR= is left out and the program sees one value.
    std::vector<std::string> env;
    for (const std::string& entry : baseEnvironment()) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : programEnvironment_) replaced |= own.rfind(name, 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), programEnvironment_.begin(), programEnvironment_.end());
    zelv_ = spawn(argv, env, path(QStringLiteral("zelv.log")));
    if (waitFor.isEmpty()) return;
    ASSERT_TRUE(waitWindow(waitFor, 15000))
        << "no window \"" << waitFor.toStdString()
        << "\"; log: " << readFile(path(QStringLiteral("zelv.log"))).toStdString();
}

// Call it before startZelv, which reads user_, and after placing the files the program must own:
// only files directly in the two folders at this moment change hands. Changing owners needs root.
void E2ETest::runAsUser(uid_t uid, gid_t gid) {
    user_ = {uid, gid};
    ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
    for (const QString& folder : {home(), programDir()}) {
        EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), uid, gid), 0);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(
                ::chown(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), uid, gid),
                0);
    }
}

bool E2ETest::zelvRunning() {
    if (zelv_ <= 0) return false;
    // An ended child is reaped here, and its status can be fetched only once; hence the pid is
    // reset and later calls answer false without asking again.
    if (waitpid(zelv_, nullptr, WNOHANG) == zelv_) {
        zelv_ = -1;
        return false;
    }
    return true;
}

// Also true at once when the program was never started or has already been reaped.
bool E2ETest::waitZelvExit(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (zelvRunning()) {
        if (Clock::now() > end) return false;
        pause(30);
    }
    return true;
}

// Unlike stop, gives the program no chance to save or clean up, as in a crash.
void E2ETest::killZelv() {
    if (zelv_ <= 0) return;
    kill(zelv_, SIGKILL);
    waitpid(zelv_, nullptr, 0);
    zelv_ = -1;
}

std::string E2ETest::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return capture(argv, baseEnvironment());
}

// The deadline is checked after the search, so even 0 ms gives one full look. A look starts
// several processes and can run past the deadline.
std::optional<std::string> E2ETest::waitWindow(const QString& title, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const std::string ids =
            xdotool({"search", "--onlyvisible", "--name", regexExact(title).toStdString()});
        // xdotool matches names without regard to letter case ("zelv", the title of the
        // OK-only boxes, would match the main window "ZELV"), and Qt's 1x1 group leader
        // carries the program's name too: take the window with exactly the title, of a size a
        // user can see.
        size_t from = 0;
        // Each id ends with a newline: in "41\n52\n" the first pass takes "41" and sets from to 3,
        // the second takes "52".
        for (size_t line = ids.find('\n'); line != std::string::npos;
             from = line + 1, line = ids.find('\n', from)) {
            const std::string id = ids.substr(from, line - from);
            if (id.empty()) continue;
            std::string name = xdotool({"getwindowname", id});
            // xdotool ends the name with a newline, which would defeat the exact comparison.
            if (!name.empty() && name.back() == '\n') name.pop_back();
            if (name == title.toStdString() && clientGeometry(id).width() > 1) return id;
        }
        if (Clock::now() > end) return std::nullopt;
        pause(40);
    }
}

bool E2ETest::windowShown(const QString& title) { return waitWindow(title, 0).has_value(); }

// A window that has not appeared yet counts as gone, so wait for it to show first.
bool E2ETest::waitWindowGone(const QString& title, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (windowShown(title)) {
        if (Clock::now() > end) return false;
        pause(40);
    }
    return true;
}

// A missing window is recorded as a failure and gives an empty id, which callers test before going
// on. The limit ms applies twice, to finding the window and then to activating it; the id is
// returned even if the activation was not confirmed in time.
std::string E2ETest::activate(const QString& title, int ms) {
    const std::optional<std::string> id = waitWindow(title, ms);
    EXPECT_TRUE(id) << "no window \"" << title.toStdString() << "\"";
    if (!id) return {};
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        xdotool({"windowactivate", *id});
        const std::string active = xdotool({"getactivewindow"});
        // Compared as numbers because the answer of getactivewindow still has its newline while
        // the id has none.
        if (std::strtoul(active.c_str(), nullptr, 10) == std::strtoul(id->c_str(), nullptr, 10))
            break;
        pause(40);
    }
    // Qt takes the focus once the activation has reached it.
    pause(100);
    return *id;
}

// The keys go to whichever window has the focus, so the target has to be activated first.
void E2ETest::key(const std::string& keys) {
    xdotool({"key", "--delay", "30", keys});
    pause(60);
}

void E2ETest::type(const QString& text) {
    xdotool({"type", "--delay", "10", text.toStdString()});
    pause(60);
}

// The point is relative to the window's client area, the same origin controlRect uses.
void E2ETest::click(const std::string& window, QPoint at) {
    xdotool({"mousemove", "--window", window, std::to_string(at.x()), std::to_string(at.y())});
    pause(50);
    xdotool({"click", "1"});
    pause(80);
}

void E2ETest::doubleClick(const std::string& window, QPoint at) {
    xdotool({"mousemove", "--window", window, std::to_string(at.x()), std::to_string(at.y())});
    pause(50);
    // Both clicks come from one command, 60 ms apart, to stay within the double-click interval;
    // two calls of click would add a process start and pauses between them.
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    pause(80);
}

// Activating first brings the window up, so another one does not take the click. The position
// holds only while the real window has the size and scale of the layout copy. A control at (10,30)
// of 100 x 20 is clicked at (59,39).
void E2ETest::clickControl(const QString& title, Form form, const char* objectName) {
    const std::string id = activate(title);
    ASSERT_FALSE(id.empty());
    const QRect r = controlRect(form, objectName);
    ASSERT_TRUE(r.isValid()) << "no control " << objectName;
    click(id, r.center());
}

QRect E2ETest::controlRect(Form form, const char* objectName) {
    LayoutCopy copy;
    QWidget& window = windowOf(copy, form);
    // Showing the window and running the pending events lets it settle its layout before the
    // position is read.
    window.show();
    QCoreApplication::processEvents();
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(objectName));
    if (!control) return {};
    // mapTo adds up the offsets of the containers between the control and the window.
    const QRect r(control->mapTo(&window, QPoint(0, 0)), control->size());
    window.hide();
    return r;
}

QRect E2ETest::frameGeometry(const std::string& window) {
    // The window manager states its decoration around the client as left, right, top, bottom.
    const std::string extents =
        capture({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, baseEnvironment());
    // Zeros stand when the property is not set yet, so an unframed window has equal frame and
    // client rectangles, which tests use to wait for the frame. With extents 1, 1, 20, 5 a client
    // of 640 x 560 at (100,100) gives a frame of 642 x 585 at (99,80).
    int left = 0, right = 0, top = 0, bottom = 0;
    const size_t at = extents.find('=');
    if (at != std::string::npos)
        std::sscanf(extents.c_str() + at + 1, " %d , %d , %d , %d", &left, &right, &top, &bottom);
    return clientGeometry(window).adjusted(-left, -top, right, bottom);
}

QRect E2ETest::clientGeometry(const std::string& window) {
    return reportRect(capture({"xwininfo", "-id", window}, baseEnvironment()));
}

void E2ETest::moveFrame(const std::string& window, QPoint topLeft) {
    // Where a window manager puts the frame for a requested position depends on the window's
    // gravity: request, look where the frame went, and request again corrected by the offset.
    QPoint request = topLeft;
    // If (0,0) is requested and the frame lands at (1,20), the next request is (-1,-20). After
    // three attempts the function returns without reporting a miss.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QPoint before = frameGeometry(window).topLeft();
        xdotool({"windowmove", window, std::to_string(request.x()), std::to_string(request.y())});
        const auto end = Clock::now() + std::chrono::seconds(2);
        QPoint now = before;
        // Waits until the frame has left its old place; a frame already at the target need not
        // move, so it is not waited for.
        while (Clock::now() < end && (now = frameGeometry(window).topLeft()) == before &&
               before != topLeft)
            pause(30);
        pause(100);
        now = frameGeometry(window).topLeft();
        if (now == topLeft) return;
        request += topLeft - now;
    }
}

void E2ETest::startTool(const std::vector<std::string>& argv, const QString& log) {
    tools_.push_back(spawn(argv, baseEnvironment(), log));
}

// The target is in screen coordinates. Besides "accepted" and "refused" the result can be a text
// saying what went wrong, so a comparison in a test prints the cause.
std::string E2ETest::dragFile(const QString& file, QPoint to) {
    const QString log = path(QStringLiteral("drag.log"));
    // Bytes of names that are not UTF-8 are carried in the text; they go out as bytes.
    startTool({ZELV_BINARY_DIR "/tools/zelv_dragsource", nativeName(file).toStdString()}, log);
    const std::optional<std::string> source = waitWindow(QStringLiteral("drag source"));
    if (!source) return "no drag source";
    const QPoint from = clientGeometry(*source).center();
    auto moveTo = [this](QPoint p) {
        xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        pause(40);
    };
    moveTo(from);
    xdotool({"mousedown", "1"});
    // The pointer travels in tenths of the way, so the source sees motion with the button held and
    // the target sees the drag arrive: from (100,100) to (600,300) the first stop is (150,120).
    for (int step = 1; step <= 10; ++step) moveTo(from + (to - from) * step / 10);
    moveTo(to + QPoint(2, 0));
    xdotool({"mouseup", "1"});
    for (int i = 0; i < 100; ++i) {
        const QByteArray said = readFile(log);
        if (said.contains("drop ")) return said.contains("accepted") ? "accepted" : "refused";
        pause(50);
    }
    return "no answer from the drag source";
}

std::string E2ETest::xprop(const std::string& window, const std::string& property) {
    return capture({"xprop", "-id", window, property}, baseEnvironment());
}

// The old text is selected and deleted first, so the path replaces it rather than being added to
// it.
void E2ETest::typeIntoFileBox(const QString& file) {
    clickControl(QStringLiteral("ZELV"), Form::Main, "cmbrecentfiles");
    key("ctrl+a");
    key("BackSpace");
    type(file);
}

// The search ignores letter case, so the main window "ZELV" counts too: 1 with the main window
// alone, 2 with a message box open.
int E2ETest::windowsNamedZelv() {
    const std::string ids = xdotool({"search", "--onlyvisible", "--name", "^zelv$"});
    return static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
}

bool E2ETest::waitZelvWindows(int count, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (windowsNamedZelv() != count) {
        if (Clock::now() > end) return false;
        pause(40);
    }
    return true;
}

// Gives up as soon as the program has ended instead of waiting out the time. The last look after
// the loop catches a window that came up at the deadline.
bool E2ETest::windowBeforeExit(const QString& title, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        if (windowShown(title)) return true;
        if (!zelvRunning()) return false;
        pause(40);
    }
    return windowShown(title);
}

std::string E2ETest::openInEditor(const QString& file) {
    typeIntoFileBox(file);
    clickControl(QStringLiteral("ZELV"), Form::Main, "cmdedit");
    return activate(QStringLiteral("編集・部分印刷"));
}

void E2ETest::answer(const QString& title, const std::string& keys) {
    const std::string id = activate(title);
    // Without the window the keys would land in whatever has the focus; activate has already
    // recorded the failure.
    if (id.empty()) return;
    key(keys);
}

void E2ETest::setClipboard(const QByteArray& utf8) {
    // An X selection is served by a running process, so the previous owner is ended before a new
    // one takes over.
    stop(clipboardOwner_);
    const std::string text = writeFile(QStringLiteral("clipboard.txt"), utf8).toStdString();
    // xclip -quiet stays in the foreground, serving the selection until it is stopped.
    clipboardOwner_ =
        spawn({"xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING", "-i", text},
              baseEnvironment(), path(QStringLiteral("xclip.log")));
    const auto end = Clock::now() + std::chrono::seconds(5);
    // spawn returns before xclip owns the selection, so the text is read back until it matches
    // byte for byte. Each read is limited to 2 s and the loop to about 5 s.
    while (Clock::now() < end && capture({"xclip", "-o", "-selection", "clipboard"},
                                         baseEnvironment(), 2000) != utf8.toStdString())
        pause(30);
}
