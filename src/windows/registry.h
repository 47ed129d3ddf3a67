#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QPoint>

class QWidget;

class WindowContext;
class frmzelv;
class frmpreview;
class frmedit;
class frmFind;
class frmstop;
class frmstartoption;
class frmhelp;
class frmver;

// The windows, for what is kept about each one (its place on the screen).
enum class WindowId { Zelv, Preview, Edit, Find, Stop, Startoption, Help, Ver };
inline constexpr int kWindowCount = 8;

// The one instance of each window. Any use creates the window (hidden) if it does not exist;
// discarding destroys it, and the next use creates a fresh one in its designed initial state.
class Windows {
public:
    explicit Windows(WindowContext& app);
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;

    frmzelv& zelv();
    frmpreview& preview();
    frmedit& edit();
    frmFind& find();
    frmstop& stop();
    frmstartoption& startoption();
    frmhelp& help();
    frmver& ver();

    // Whether the window exists now (asking does not create it).
    bool hasZelv() const { return zelv_ != nullptr; }
    bool hasPreview() const { return preview_ != nullptr; }
    bool hasEdit() const { return edit_ != nullptr; }
    bool hasFind() const { return find_ != nullptr; }
    bool hasStop() const { return stop_ != nullptr; }
    bool hasStartoption() const { return startoption_ != nullptr; }
    bool hasHelp() const { return help_ != nullptr; }
    bool hasVer() const { return ver_ != nullptr; }

    // Discarding hides the window and deletes it once control is back in the event loop, so a
    // handler may discard its own window.
    void discardZelv();
    void discardPreview();
    void discardEdit();
    void discardFind();
    void discardStop();
    void discardStartoption();
    void discardHelp();
    void discardVer();

    void hideAll();

    // The window if it exists now (asking does not create it).
    QWidget* existing(WindowId id) const;
    // Where the window's outer frame was left: where it is now once it has been shown, else
    // where it was when last discarded, else the place given by setPlace. Nothing for a window
    // never shown and never placed: it has no place to keep.
    std::optional<QPoint> place(WindowId id) const;
    // Where the window's outer frame goes when it is created (at once for a window that exists
    // and was never shown), kept onto a screen.
    void setPlace(WindowId id, QPoint frameTopLeft);

private:
    template <class W>
    W& obtain(W*& slot, WindowId id);
    template <class W>
    void discard(W*& slot, WindowId id);

    WindowContext& app_;
    std::array<std::optional<QPoint>, kWindowCount> places_;
    frmzelv* zelv_ = nullptr;
    frmpreview* preview_ = nullptr;
    frmedit* edit_ = nullptr;
    frmFind* find_ = nullptr;
    frmstop* stop_ = nullptr;
    frmstartoption* startoption_ = nullptr;
    frmhelp* help_ = nullptr;
    frmver* ver_ = nullptr;
};
