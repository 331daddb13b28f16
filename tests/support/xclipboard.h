// The X clipboard and the Control key on a test's X server: what another
// program and the operator's keyboard give the program under test.
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct _XDisplay;

// Another program that owns the X clipboard and hands out its UTF-8 text
// until it ends.
class XClipboardOwner {
public:
    XClipboardOwner(const std::string& displayName, std::string utf8);
    ~XClipboardOwner();
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;
    bool Owned() const { return owned_; }

private:
    void Serve();
    std::string text_;
    _XDisplay* d_ = nullptr;
    unsigned long w_ = 0;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A key by its X name ("v") pressed and released with Control held, through XTest.
void XControlKey(const std::string& displayName, const std::string& keysym);
