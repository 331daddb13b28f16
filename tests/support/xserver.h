// A private X server for a test (Xvfb on a display it picks itself), the
// programs the test runs on it, and real input through the XTest extension:
// the pointer and keys the server hands to whichever window is under the
// pointer or holds the focus, as an operator's mouse and keyboard do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

// Long enough for any busy machine: only a path gone wrong waits this long.
inline constexpr int kXGiveUpMs = 30000;

class XServer {
public:
    XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when no server could be started (the reason is in Error()).
    bool Ok() const { return display_ != nullptr; }
    const std::string& Error() const { return error_; }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }

    struct Window {
        unsigned long id = 0;
        std::string title;  // UTF-8, as the window gives it to the desktop
        int x = 0, y = 0, width = 0, height = 0;
        bool overrideRedirect = false;  // menus and other pop-ups
        std::string instance, windowClass;  // WM_CLASS
    };
    // Ends the server now, under the programs that use it.
    void Stop();
    // Starts openbox on the server and waits until it manages the windows
    // (false, with the reason in Error(), when it does not start).
    bool StartWindowManager();
    // The managed windows in the window manager's stacking order, bottom first.
    std::vector<Window> Stacking();
    // The window manager's _NET_WM_ALLOWED_ACTIONS for the window, by atom name.
    std::vector<std::string> AllowedActions(const Window& w);
    // The window's own _MOTIF_WM_HINTS: flags, functions, decorations, ...
    std::vector<unsigned long> MotifHints(const Window& w);
    // Every shown top-level window, bottom first (inside a window manager's
    // frame, the program's own window and its place on the screen).
    std::vector<Window> Windows();
    // The shown window whose title starts with the prefix (UTF-8).
    bool Find(const std::string& titlePrefix, Window* out = nullptr);
    // Polls until the condition holds; false when it has not after kXGiveUpMs.
    bool WaitFor(const std::function<bool()>& condition, int ms = kXGiveUpMs);
    bool WaitWindow(const std::string& titlePrefix, Window* out = nullptr);
    bool WaitGone(const std::string& titlePrefix);
    // Waits for a shown menu, or another pop-up that has taken the keyboard, and returns it.
    bool WaitPopup(Window* out = nullptr);
    // Waits until keys go to the window (it holds the input focus).
    bool WaitFocus(const Window& w);
    // Holds the keyboard as another client can, or lets it go.
    void HoldKeyboard(bool hold);

    // Pointer and keys.
    void MoveTo(int x, int y);
    void Click(int x, int y, int button = 1);
    void ClickIn(const Window& w, int x, int y, int button = 1) { Click(w.x + x, w.y + y, button); }
    // A key by its X name ("Return", "Escape", "Tab", "Down", "a"), optionally with Alt held.
    void Key(const std::string& keysym, bool alt = false);
    // Printable ASCII, Shift where the character needs it.
    void Type(const std::string& ascii);
    void DoubleClick(int x, int y);
    void DoubleClickIn(const Window& w, int x, int y) { DoubleClick(w.x + x, w.y + y); }
    // Presses the left button at one point, moves with it held and lets go at another.
    void Drag(int fromX, int fromY, int toX, int toY);
    // Asks the window manager to put the window's own top-left corner at x, y,
    // as a pager does (it moves the frame around it).
    void MoveWindow(const Window& w, int x, int y);
    // Height of the window manager's title bar and frame above the window (0 without one).
    int FrameTop(const Window& w);
    // What a window manager sends when its close box is clicked.
    void CloseBox(const Window& w);
    // What a minimise button asks of the window manager: the window iconic.
    // Waits until the manager has taken the window off the screen (false when it never does).
    bool Minimize(const Window& w);

    // What the screen shows in a rectangle of the window, to compare with later.
    std::string Pixels(const Window& w, int x, int y, int width, int height);
    // Saves the whole screen as a PNG.
    bool Screenshot(const std::string& path);

private:
    void Flush();
    void Press(unsigned long keysym, bool alt);
    Window Describe(unsigned long id, bool overrideRedirect);
    pid_t pid_ = -1;
    pid_t wmPid_ = -1;
    _XDisplay* display_ = nullptr;
    std::string name_;
    std::string error_;
};

// A program run on the server, with DISPLAY set to it and the xcb platform.
class XProgram {
public:
    XProgram(const XServer& server, const std::string& exe, const std::vector<std::string>& env = {});
    ~XProgram();  // ends the program if it still runs
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end; false when it has not come after kXGiveUpMs. status: as waitpid gives it.
    bool WaitExit(int* status = nullptr, int ms = kXGiveUpMs);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Shift-JIS text as the desktop gets it (UTF-8).
std::string SjisToUtf8(const std::string& sjis);
