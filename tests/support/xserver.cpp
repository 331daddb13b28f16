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
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go between a query and the next request about them.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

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

}  // namespace

XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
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
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        error_ = "no fork";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is it installed?)";
        return;
    }
    name_ = ":" + number;
    XSetErrorHandler(IgnoreErrors);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        error_ = "cannot connect to " + name_;
        return;
    }
    int ev, er, maj, min;
    if (!XTestQueryExtension(display_, &ev, &er, &maj, &min)) error_ = "the server has no XTest";
}

XServer::~XServer() {
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void XServer::Flush() {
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
        ::Window client = children[i];
        std::string title = Utf8Title(display_, client);
        if (title.empty()) {
            ::Window r2, p2, *kids = nullptr;
            unsigned int k = 0;
            if (XQueryTree(display_, client, &r2, &p2, &kids, &k)) {
                for (unsigned int j = 0; j < k && title.empty(); ++j) title = Utf8Title(display_, kids[j]);
                if (kids) XFree(kids);
            }
        }
        out.push_back({client, title, a.x, a.y, a.width, a.height, a.override_redirect != 0});
    }
    if (children) XFree(children);
    return out;
}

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
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool XServer::WaitWindow(const std::string& titlePrefix, Window* out) {
    return WaitFor([&] { return Find(titlePrefix, out); });
}

bool XServer::WaitGone(const std::string& titlePrefix) {
    return WaitFor([&] { return !Find(titlePrefix); });
}

bool XServer::WaitPopup(Window* out) {
    return WaitFor([&] {
        bool shown = false;
        for (const Window& w : Windows())
            if (w.overrideRedirect && w.width > 1 && w.height > 1) {
                if (out) *out = w;
                shown = true;
            }
        if (!shown) return false;
        // A menu takes the keyboard a moment after it shows; until then a key
        // would go to the window under it. Our own grab fails while the menu
        // holds the keyboard, and is let go at once when it does not.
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

void XServer::MoveTo(int x, int y) {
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

void XServer::Key(const std::string& keysym, bool alt) { Press(XStringToKeysym(keysym.c_str()), alt); }

void XServer::Press(unsigned long keysym, bool alt) {
    const KeySym ks = keysym;
    KeyCode code = XKeysymToKeycode(display_, ks);
    if (!code) return;
    KeyCode altCode = XKeysymToKeycode(display_, XK_Alt_L);
    KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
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
    XSendEvent(display_, w.id, False, NoEventMask, &e);
    Flush();
}

bool XServer::Screenshot(const std::string& path) {
    if (!display_) return false;
    ::Window root = DefaultRootWindow(display_);
    XWindowAttributes a;
    XGetWindowAttributes(display_, root, &a);
    XImage* img = XGetImage(display_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return false;
    QImage out(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) out.setPixel(x, y, static_cast<QRgb>(XGetPixel(img, x, y)) | 0xFF000000u);
    XDestroyImage(img);
    return out.save(QString::fromStdString(path), "PNG");
}

// ---------------------------------------------------------------- programs

XProgram::XProgram(const XServer& server, const std::string& exe, const std::vector<std::string>& env) {
    pid_ = fork();
    if (pid_ == 0) {
        setenv("DISPLAY", server.Name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const std::string& kv : env) {
            auto eq = kv.find('=');
            if (eq != std::string::npos) setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

XProgram::~XProgram() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool XProgram::Running() {
    if (pid_ <= 0 || reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool XProgram::WaitExit(int* status, int ms) {
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Running()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status) *status = status_;
    return pid_ > 0;
}
