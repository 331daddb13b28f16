/*
 * Offers a text on the X clipboard from a connection of its own, and presses Ctrl with a key
 * through the X server. The constructor claims the selection and then starts a thread, where Serve
 * hands out text_ on request, since X keeps no copy of the text. The constructor uses d_ before
 * that thread starts and the destructor closes it only after the join.
 */
#include "xclipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

XClipboardOwner::XClipboardOwner(const std::string& displayName, std::string utf8) : text_(std::move(utf8)) {
    d_ = XOpenDisplay(displayName.c_str());
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d_, "CLIPBOARD", False);
    XSetSelectionOwner(d_, clipboard, w_, CurrentTime);
    XFlush(d_);
    owned_ = XGetSelectionOwner(d_, clipboard) == w_;
    thread_ = std::thread([this] { Serve(); });
}

XClipboardOwner::~XClipboardOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (d_) XCloseDisplay(d_);
}

void XClipboardOwner::Serve() {
    const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False), targets = XInternAtom(d_, "TARGETS", False);
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    while (!stop_) {
        // XPending also sees events that Xlib has already read, which poll on the socket would
        // miss. The 20 ms limit lets the loop notice stop_ without any input.
        if (!XPending(d_)) {
            ::poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Old clients may send no property; the target's atom then names it.
        reply.property = r.property ? r.property : r.target;
        if (r.target == targets) {
            Atom list[] = {targets, utf8};
            XChangeProperty(d_, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list),
                            2);
        } else if (r.target == utf8) {
            XChangeProperty(d_, r.requestor, reply.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
        } else {
            // None tells the requestor that this format is refused, so it need not wait for data.
            reply.property = None;
        }
        XSendEvent(d_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d_);
    }
}

void XControlKey(const std::string& displayName, const std::string& keysym) {
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return;
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), key = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    // Waits until the server has handled all four key events before the connection closes.
    XSync(d, False);
    XCloseDisplay(d);
}
