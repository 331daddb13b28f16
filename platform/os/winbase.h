// Small Windows-style system services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os {

// Monotonic milliseconds, wrapping at 32 bits.
std::uint32_t GetTickCount();

// Last-write time of a file as seconds since the epoch in local time, or -1.
std::int64_t FileAge(const std::string& path);

// Single instance: looks for a running program that registered this title (for
// this user only); when one answers, it is asked to raise and show its window
// and the call returns true.
bool FindAndRaiseWindow(const std::string& title);

// Registers the title; onRaise runs on the GUI thread when a later start asks.
// Returns false when the registration failed (the program runs anyway).
bool RegisterWindowTitle(const std::string& title, std::function<void()> onRaise);
void UnregisterWindowTitle();

// The folder that holds the registrations: $XDG_RUNTIME_DIR when it is this
// user's and mode 0700, otherwise /tmp/kvx5-<uid> when it is this user's
// (made 0700 when missing, set back to 0700 when not);
// "" when neither is safe to use.
std::string PrivateRuntimeFolder();
// The local socket that stands for a title; "" without a private folder.
std::string InstanceSocketPath(const std::string& title);

// Starts a Windows-style command line (quoted first token, Windows splitting
// rules; "explorer.exe" means the system's folder viewer) without a shell and
// waits for its end. Returns false when nothing could be started.
bool CreateProcessAndWait(const std::string& commandLine);

// The Windows splitting: the program name runs to its closing quote or the
// first blank; then blanks separate arguments, quotes group, 2n backslashes
// before a quote give n and the quote groups, 2n+1 give n and a literal quote,
// "" inside quotes is a literal quote, other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace os
