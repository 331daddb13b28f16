/*
 * Starts a private Xvfb server, and openbox on request, as child processes, and drives them over a
 * single Xlib connection. Input goes in through XTest and client messages. What the windows did is
 * read back by asking the server again, so a caller acts first and then polls through WaitFor.
 * Window values are snapshots: their place and title are those of the moment they were read.
 * Programs under test run as separate children that find the server through DISPLAY, and each
 * object that starts a process also ends and reaps it.
 */
#include "xserver.h"

// Qt first: X defines names it uses.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go between a query and the next request about them.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// An absent _NET_WM_NAME leaves data null and falls through to the older WM_NAME; one that is
// present but empty returns an empty title. The length 4096 counts 32-bit units, so up to 16384
// bytes of title are read.
std::string Utf8Title(Display* d, ::Window w) {
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, netName, 0, 4096, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
        out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        return out;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        out = name;
        XFree(name);
    }
    return out;
}

// The program's own window: a window manager's frame holds it, and marks it
// with WM_STATE; without a window manager the top-level window is the client.
::Window ClientOf(Display* d, ::Window w, int depth = 0) {
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A read of length zero fetches no value, only the type, and a type other than None is enough
    // to tell that the property exists.
    if (XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success) {
        if (data) XFree(data);
        if (type != None) return w;
    }
    // The given window is depth 0, so windows down to depth 4 are tested and the search goes no
    // deeper. A result of 0 means no window in that range has WM_STATE.
    if (depth > 3) return 0;
    ::Window root, parent, *kids = nullptr;
    unsigned int k = 0;
    ::Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &k)) {
        for (unsigned int j = 0; j < k && !found; ++j) found = ClientOf(d, kids[j], depth + 1);
        if (kids) XFree(kids);
    }
    return found;
}

// Reads up to 4096 items of any 32-bit property, so it serves window lists, atoms, hints and frame
// extents alike. Xlib hands format 32 data over as an array of long, even where long has 64 bits,
// hence the element type. An absent property or another format gives an empty list.
std::vector<unsigned long> WindowList(Display* d, ::Window w, const char* property) {
    Atom prop = XInternAtom(d, property, False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, prop, 0, 4096, False, AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        data) {
        if (format == 32) {
            auto* v = reinterpret_cast<unsigned long*>(data);
            out.assign(v, v + n);
        }
        XFree(data);
    }
    return out;
}

std::vector<std::string> AtomNames(Display* d, ::Window w, const char* property) {
    std::vector<std::string> out;
    for (unsigned long a : WindowList(d, w, property)) {
        char* name = XGetAtomName(d, static_cast<Atom>(a));
        // The name is null when the server does not know the atom; such entries are left out, so
        // the result can be shorter than the property.
        if (name) {
            out.push_back(name);
            XFree(name);
        }
    }
    return out;
}

// Returns the child's pid, or -1 when fork fails. A failed exec shows only later, as exit status
// 127 from waitpid, so the caller has to watch for an early end.
pid_t Spawn(const std::string& display, const char* exe, const std::vector<const char*>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv{const_cast<char*>(exe)};
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        execvp(exe, argv.data());
        _exit(127);
    }
    return pid;
}

void End(pid_t& pid) {
    // This guard matters: kill with -1 would signal every process the user may signal, and with 0
    // the whole process group. Setting pid to -1 below makes a second call do nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies (a crash, ctest's time limit) takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        // The child inherits the pipe's write end, and its number goes to Xvfb as text so that the
        // server can report the display it picked.
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-dpi",
               "96", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see the end of the
    // pipe when Xvfb exits without writing, and would block for good.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "no fork";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    // The number is read up to the newline: "99" and a newline make the name ":99". If the server
    // exits first, the read ends with nothing collected, which is taken as a failed start.
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is it installed?)";
        return;
    }
    name_ = ":" + number;
    // The handler holds for the whole process, not just this connection. Xlib's default one ends
    // the process on the first error, such as a request about a window that has just closed.
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        error_ = "cannot connect to " + name_;
        return;
    }
    int ev, er, maj, min;
    if (!XTestQueryExtension(display_, &ev, &er, &maj, &min)) error_ = "the server has no XTest";
}

XServer::~XServer() { Stop(); }

// The order counts: the connection is closed while the server still runs, since Xlib ends the
// process when it finds a connection broken. Each step leaves its field cleared, so the destructor
// can call this again after an explicit Stop.
void XServer::Stop() {
    End(wmPid_);
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    End(pid_);
}

bool XServer::StartWindowManager() {
    if (!display_) return false;
    wmPid_ = Spawn(name_, "openbox", {"--sm-disable"});
    if (wmPid_ < 0) return false;
    // The manager is in charge once it names itself on the root window and
    // keeps the list of the windows it manages.
    return WaitFor([&] {
        int status = 0;
        // An openbox that has exited is reaped here. Its pid is cleared so that End does not
        // signal it, and true stops the polling early; the test of wmPid_ after the wait turns
        // that into false.
        if (waitpid(wmPid_, &status, WNOHANG) == wmPid_) {
            wmPid_ = -1;
            error_ = "openbox did not start (is it installed?)";
            return true;
        }
        std::vector<unsigned long> check = WindowList(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
        return !check.empty() && check[0] != 0;
    }) && wmPid_ > 0;
}

XServer::Window XServer::Describe(unsigned long id, bool overrideRedirect) {
    Window w;
    w.id = id;
    w.title = Utf8Title(display_, id);
    w.overrideRedirect = overrideRedirect;
    XWindowAttributes a;
    if (XGetWindowAttributes(display_, id, &a)) {
        ::Window child;
        // The attributes give a position relative to the parent, which is the frame under a window
        // manager. Translating the window's own corner 0, 0 to the root gives its place on the
        // screen. If the window has gone, position and size stay 0.
        XTranslateCoordinates(display_, id, DefaultRootWindow(display_), 0, 0, &w.x, &w.y, &child);
        w.width = a.width;
        w.height = a.height;
    }
    XClassHint hint{};
    if (XGetClassHint(display_, id, &hint)) {
        w.instance = hint.res_name ? hint.res_name : "";
        w.windowClass = hint.res_class ? hint.res_class : "";
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return w;
}

std::vector<XServer::Window> XServer::Stacking() {
    std::vector<Window> out;
    if (!display_) return out;
    XSync(display_, False);
    for (unsigned long id : WindowList(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING")) {
        XWindowAttributes a;
        // The manager's list can name windows that are minimised or have just closed; only those
        // on the screen are kept.
        if (XGetWindowAttributes(display_, id, &a) && a.map_state == IsViewable) out.push_back(Describe(id, false));
    }
    return out;
}

std::vector<std::string> XServer::AllowedActions(const Window& w) {
    return display_ ? AtomNames(display_, w.id, "_NET_WM_ALLOWED_ACTIONS") : std::vector<std::string>{};
}

std::vector<unsigned long> XServer::MotifHints(const Window& w) {
    return display_ ? WindowList(display_, w.id, "_MOTIF_WM_HINTS") : std::vector<unsigned long>{};
}

void XServer::Flush() {
    // XSync waits until the server has processed all requests sent so far, where XFlush would only
    // send them. False keeps the events already queued.
    XSync(display_, False);
}

std::vector<XServer::Window> XServer::Windows() {
    std::vector<Window> out;
    if (!display_) return out;
    ::Window root = DefaultRootWindow(display_), parent, *children = nullptr;
    unsigned int n = 0;
    XSync(display_, False);
    if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
        // A window manager's frame holds the program's window.
        ::Window client = a.override_redirect ? children[i] : ClientOf(display_, children[i]);
        // Without a window manager nothing need carry WM_STATE, and the top-level window then
        // stands for itself.
        if (!client) client = children[i];
        out.push_back(Describe(client, a.override_redirect != 0));
    }
    if (children) XFree(children);
    return out;
}

// The search runs from the bottom of the stack, so among several matches the lowest window wins. A
// title shorter than the prefix does not match, and an empty prefix matches the first window that
// is not a pop-up. On failure out is left as it was.
bool XServer::Find(const std::string& titlePrefix, Window* out) {
    for (const Window& w : Windows())
        if (!w.overrideRedirect && w.title.compare(0, titlePrefix.size(), titlePrefix) == 0) {
            if (out) *out = w;
            return true;
        }
    return false;
}

bool XServer::WaitFor(const std::function<bool()>& condition, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so it runs at least once even with ms at 0. The
    // limit is checked only between tests and does not interrupt a slow one.
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool XServer::WaitWindow(const std::string& titlePrefix, Window* out) {
    return WaitFor([&] { return Find(titlePrefix, out); });
}

// Only viewable windows count, so a window that is minimised or retitled is gone here just as a
// closed one is.
bool XServer::WaitGone(const std::string& titlePrefix) {
    return WaitFor([&] { return !Find(titlePrefix); });
}

bool XServer::WaitPopup(Window* out) {
    return WaitFor([&] {
        bool shown = false, menu = false;
        for (const Window& w : Windows())
            if (w.overrideRedirect && w.width > 1 && w.height > 1) {
                // Windows come bottom first, so the last pop-up seen is the topmost. It overwrites
                // out, and menu is reset with it so that the flag describes that same window.
                if (out) *out = w;
                shown = true;
                menu = false;
                for (const std::string& type : AtomNames(display_, w.id, "_NET_WM_WINDOW_TYPE"))
                    if (type == "_NET_WM_WINDOW_TYPE_POPUP_MENU" || type == "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU")
                        menu = true;
            }
        if (!shown) return false;
        // A menu is shown only once the program routes keys to it, so the
        // next key reaches it even when the menu did not get the keyboard
        // (it does not when another client holds the keyboard just then, and
        // it does not try again).
        if (menu) return true;
        // Another pop-up takes the keyboard a moment after it shows; until
        // then a key would go to the window under it. Our own grab fails
        // while the pop-up holds the keyboard, and is let go at once when it
        // does not.
        int r = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (r == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
        Flush();
        return r == AlreadyGrabbed;
    });
}

bool XServer::WaitFocus(const Window& w) {
    return WaitFor([&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == w.id) return true;
        // The focus may sit on a child of the window.
        ::Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        bool inside = false;
        // Climbs from the focused window through its parents until the parent is w, or is the
        // root, which means the focus lies elsewhere. A focus of None or PointerRoot names no real
        // window and ends the climb at once.
        while (focus && focus != PointerRoot && XQueryTree(display_, focus, &root, &parent, &kids, &n)) {
            if (kids) XFree(kids);
            if (parent == w.id) {
                inside = true;
                break;
            }
            if (parent == root) break;
            focus = parent;
        }
        return inside;
    });
}

// The hold belongs to the same connection as the trial grab in WaitPopup. For a pop-up that is not
// a menu, that grab succeeds over the hold and its ungrab ends it.
void XServer::HoldKeyboard(bool hold) {
    if (hold) XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    else XUngrabKeyboard(display_, CurrentTime);
    Flush();
}

void XServer::MoveTo(int x, int y) {
    // The last argument of the XTest calls is a delay in milliseconds, not a time stamp;
    // CurrentTime is 0, so the event happens at once.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    Flush();
}

void XServer::Click(int x, int y, int button) {
    MoveTo(x, y);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    Flush();
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    Flush();
}

void XServer::DoubleClick(int x, int y) {
    MoveTo(x, y);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        // XFlush sends each event without waiting for an answer, which keeps the two clicks close
        // enough in time to count as a double click. The one wait comes at the end.
        XFlush(display_);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    }
    Flush();
}

void XServer::Drag(int fromX, int fromY, int toX, int toY) {
    MoveTo(fromX, fromY);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    Flush();
    const int steps = 10;
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 25 the
    // steps are 2, 5, 7, 10 and so on up to 25. The moves in between let the program see a drag
    // rather than a jump.
    for (int i = 1; i <= steps; ++i) MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    Flush();
}

void XServer::MoveWindow(const Window& w, int x, int y) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = XInternAtom(display_, "_NET_MOVERESIZE_WINDOW", False);
    e.xclient.format = 32;
    // Static gravity (the client's own corner), x and y given, from a pager.
    e.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (2 << 12);
    e.xclient.data.l[1] = x;
    e.xclient.data.l[2] = y;
    // Sent to the root with the substructure masks, the message reaches the window manager, not
    // the program. The manager moves the window in its own time, so the new place may not show yet
    // on return.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Flush();
}

int XServer::FrameTop(const Window& w) {
    std::vector<unsigned long> extents = WindowList(display_, w.id, "_NET_FRAME_EXTENTS");
    // The four extents come as left, right, top, bottom, so index 2 is the top.
    return extents.size() == 4 ? static_cast<int>(extents[2]) : 0;
}

void XServer::Key(const std::string& keysym, bool alt) { Press(XStringToKeysym(keysym.c_str()), alt); }

void XServer::Press(unsigned long keysym, bool alt) {
    const KeySym ks = keysym;
    KeyCode code = XKeysymToKeycode(display_, ks);
    // A character that no key of the server's layout produces is dropped silently.
    if (!code) return;
    KeyCode altCode = XKeysymToKeycode(display_, XK_Alt_L);
    KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    // Shift is held only when the plain key gives something else and the shifted key gives the
    // wanted symbol: for "A" the key gives "a" plain and "A" shifted. The keys are released in
    // reverse order, so the modifiers enclose the whole stroke.
    bool needShift = XkbKeycodeToKeysym(display_, code, 0, 0) != ks && XkbKeycodeToKeysym(display_, code, 0, 1) == ks;
    if (alt) XTestFakeKeyEvent(display_, altCode, True, CurrentTime);
    if (needShift) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (needShift) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    if (alt) XTestFakeKeyEvent(display_, altCode, False, CurrentTime);
    Flush();
}

void XServer::Type(const std::string& ascii) {
    // A printable ASCII character is its own keysym ("/" is XK_slash).
    for (char ch : ascii) {
        // Each line-end character is one Return, so a CR LF pair presses it twice. Tabs, other
        // control characters and bytes above ASCII are skipped.
        if (ch == '\r' || ch == '\n') Key("Return");
        else if (ch >= 0x20 && ch < 0x7f) Press(static_cast<unsigned char>(ch), false);
    }
}

void XServer::CloseBox(const Window& w) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. That is
    // only a request: the program may ask a question or stay open, so a caller waits for the
    // result separately.
    XSendEvent(display_, w.id, False, NoEventMask, &e);
    Flush();
}

bool XServer::Minimize(const Window& w) {
    if (!display_) return false;
    // Events are selected before the request, or the unmapping could happen unseen. The selection
    // is this connection's own and leaves those of the program and the manager alone.
    XSelectInput(display_, w.id, StructureNotifyMask);
    XIconifyWindow(display_, w.id, DefaultScreen(display_));
    XEvent e;
    bool unmapped = WaitFor([&] {
        XSync(display_, False);
        return XCheckTypedWindowEvent(display_, w.id, UnmapNotify, &e) != 0;
    });
    XSelectInput(display_, w.id, NoEventMask);
    // True throws away every event still queued on this connection, so a late UnmapNotify cannot
    // satisfy the next call.
    XSync(display_, True);
    return unmapped;
}

std::string XServer::Pixels(const Window& w, int x, int y, int width, int height) {
    if (!display_) return "";
    // Reading from the root gives what is really visible, including anything that covers the
    // window. The place comes from w, so a window that has moved must be looked up again. A
    // rectangle reaching beyond the screen fails and gives an empty string, which callers should
    // rule out before comparing two results.
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), w.x + x, w.y + y, width, height, AllPlanes, ZPixmap);
    if (!img) return "";
    std::string out;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out += std::to_string(XGetPixel(img, i, j)) + ",";
    XDestroyImage(img);
    return out;
}

bool XServer::Screenshot(const std::string& path) {
    if (!display_) return false;
    ::Window root = DefaultRootWindow(display_);
    XWindowAttributes a;
    XGetWindowAttributes(display_, root, &a);
    XImage* img = XGetImage(display_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    QImage out(a.width, a.height, QImage::Format_RGB32);
    // The pixels of a 24-bit screen carry no alpha, so the top byte is set to opaque.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) out.setPixel(x, y, static_cast<QRgb>(XGetPixel(img, x, y)) | 0xFF000000u);
    XDestroyImage(img);
    return out.save(QString::fromStdString(path), "PNG");
}

// ---------------------------------------------------------------- programs

XProgram::XProgram(const XServer& server, const std::string& exe, const std::vector<std::string>& env) {
    pid_ = fork();
    if (pid_ == 0) {
        // Linux sends this signal when the thread that forked ends, not only the whole process, so
        // an XProgram has to be created on a thread that outlives its use.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const std::string& kv : env) {
            // The split is at the first equals sign, so "A=b=c" sets A to "b=c"; an entry without
            // one is ignored. These come after the two settings above and can override them.
            auto eq = kv.find('=');
            if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        // There is no PATH search here, so exe must be a path. A failed start looks like a program
        // that ended with exit code 127.
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

XProgram::~XProgram() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool XProgram::Running() {
    if (pid_ <= 0 || reaped_) return false;
    // This is also where the child is reaped and its status stored. That can happen only once, so
    // later calls rely on reaped_ instead of asking the system again.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

// After a timeout the program is still running, status is untouched and the call may be repeated.
// Once it has ended, each call gives the stored status again. If fork failed there was nothing to
// wait for, and the result is false.
bool XProgram::WaitExit(int* status, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Running()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status) *status = status_;
    return pid_ > 0;
}
