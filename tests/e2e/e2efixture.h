#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The titles of the program's windows and boxes the tests wait for.
namespace title {
inline const QString kMain = QStringLiteral("ZELV");
inline const QString kEditor = QStringLiteral("編集・部分印刷");
inline const QString kPageEditor = QStringLiteral("現ページ編集");
inline const QString kClipboardEditor = QStringLiteral("クリップボード編集");
inline const QString kPreview = QStringLiteral("プレビュー");
inline const QString kChanged = QStringLiteral("保存確認");
inline const QString kSave = QStringLiteral("保存ファイル名");
inline const QString kOverwrite = QStringLiteral("上書確認");
}  // namespace title

// The windows of the program whose controls a test clicks.
enum class Form { Main, Editor, Preview, Find, StartOption };

// The built program, run as a user runs it: a private X server (Xvfb) with the openbox window
// manager, a private HOME and a program folder of its own (a copy of the program and its help
// file, so Zelv.dat is written there). The test drives it with xdotool's keyboard and mouse and
// looks at the files on disk. Every process is started here and stopped here, by its id.
class E2ETest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's scratch folder, and its files.
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    static QByteArray readFile(const QString& path);
    static QByteArray sjis(const QString& text);
    QString programDir() const { return path(QStringLiteral("prog")); }
    QString home() const { return path(QStringLiteral("home")); }
    // The per-user store the program writes (QSettings' INI file under the private HOME).
    QString userStoreFile() const;

    // Starts the program with the arguments and waits for the window `waitFor` (the main
    // window by default; empty = do not wait).
    void startZelv(const QStringList& args = {}, const QString& waitFor = QStringLiteral("ZELV"));
    bool zelvRunning();
    // Waits for the program to end by itself; false when it is still running after the time.
    bool waitZelvExit(int ms = 10000);
    // Stops the program (it is killed: nothing of its own exit sequence runs).
    void killZelv();

    // The id of a shown window whose title is exactly `title`, once one is shown.
    std::optional<std::string> waitWindow(const QString& title, int ms = 10000);
    // Whether a window with the title is shown now.
    bool windowShown(const QString& title);
    // Waits until no window with the title is shown.
    bool waitWindowGone(const QString& title, int ms = 10000);
    // Waits for the window and makes it the active one; fails the test when it does not come.
    std::string activate(const QString& title, int ms = 10000);

    // Keys as xdotool names them ("Return", "ctrl+a", "Tab"), sent to the active window.
    void key(const std::string& keys);
    // Text typed into the focused control (characters xdotool can map: ASCII is safest).
    void type(const QString& text);
    // A left click at a point of the window's client area.
    void click(const std::string& window, QPoint at);
    void doubleClick(const std::string& window, QPoint at);
    // A left click on the middle of a control of the window shown for `form`, found by its
    // object name ("cmdedit", "cmdclose").
    void clickControl(const QString& title, Form form, const char* objectName);
    // Types the path into the main window's file box, replacing what it held.
    void typeIntoFileBox(const QString& path);
    // Opens the file with the main window's 編集 and returns the editor's window id.
    std::string openInEditor(const QString& path);
    // Waits for the box or dialog with the title, makes it active and sends the keys.
    void answer(const QString& title, const std::string& keys);
    // The program's message boxes are titled "zelv", which the window search (it ignores case)
    // cannot tell from the main window "ZELV": they are counted instead, the main window among
    // them.
    int windowsNamedZelv();
    bool waitZelvWindows(int count, int ms = 10000);
    // Waits until the program ends or a window with the title shows; true when it showed.
    bool windowBeforeExit(const QString& title, int ms = 10000);

    // Where the control lies in its window's client area. The program's windows lay out their
    // controls the same way in this process (same fonts, style and designed sizes), so the place
    // is taken from a copy of the window built here.
    static QRect controlRect(Form form, const char* objectName);

    // The window's outer frame (decorations included) and client area on the screen.
    QRect frameGeometry(const std::string& window);
    QRect clientGeometry(const std::string& window);
    // Moves the window's outer frame to the point, as a user dragging its title bar would.
    void moveFrame(const std::string& window, QPoint topLeft);

    // Starts another program on the test's display (its output into the log file); it is
    // stopped with the others at the end of the test.
    void startTool(const std::vector<std::string>& argv, const QString& log);

    // A real drag from another program (a file manager's part played by zelv_dragsource): press
    // on the source, move to the point of the screen in steps, release. The source's verdict:
    // "accepted" or "refused" (or what went wrong).
    std::string dragFile(const QString& file, QPoint to);

    // A property of the window as xprop prints it ("_NET_WM_ICON", "WM_CLASS").
    std::string xprop(const std::string& window, const std::string& property);

    // Puts the text (UTF-8) on the desktop's clipboard, as another program would; the program
    // holding it runs until the test ends.
    void setClipboard(const QByteArray& utf8);

    // Runs xdotool with the arguments and returns its standard output.
    std::string xdotool(const std::vector<std::string>& args);

    QString display() const { return display_; }

    // Set before SetUp runs (in a fixture's constructor): the screen Xvfb makes, and variables
    // added to the program's environment ("QT_SCALE_FACTOR=2").
    std::string screen_ = "1280x1024x24";
    std::vector<std::string> programEnvironment_;

    // From now on the program runs as this user (through setpriv, without supplementary
    // groups), as an ordinary user runs it: the scratch folder is opened to them, and the
    // private HOME and the program folder become theirs. Needs root.
    void runAsUser(uid_t uid, gid_t gid);

private:
    pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const QString& log);
    static void stop(pid_t& pid);
    std::vector<std::string> baseEnvironment() const;

    QTemporaryDir dir_;
    QString display_;
    pid_t xvfb_ = -1;
    pid_t openbox_ = -1;
    pid_t zelv_ = -1;
    std::vector<pid_t> tools_;
    pid_t clipboardOwner_ = -1;
    std::optional<std::pair<uid_t, gid_t>> user_;
};

// A path's bytes for the system's calls, and its state (of the link itself with follow false).
QByteArray native(const QString& path);
struct stat statOf(const QString& path, bool follow = true);

// Text of a file's bytes for failure messages.
std::string shown(const QByteArray& bytes);
