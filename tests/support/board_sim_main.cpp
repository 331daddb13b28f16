// board-sim: a K-VX5 board on a pseudo-terminal, for trying the tool without
// hardware. Point the tool's KVX5_PORT_DIR at DIR and choose port NAME.
#include "board_sim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: board-sim --dir DIR --name COMn [--ack] [--version] [--end crlf|cr|lf|etx|none]\n"
                 "  --ack      answer every line with 0x06\n"
                 "  --version  answer \"Version\" and \"Ver\" with a K-VX5 line\n"
                 "  --end      what ends the tool's lines (default crlf)\n");
}

// Leaves end as it was when word is unknown and returns false, which sends main to the usage text.
// "none" counts as known: it clears end and returns true.
bool LineEnd(const std::string& word, std::string& end) {
    if (word == "crlf") end = "\r\n";
    else if (word == "cr") end = "\r";
    else if (word == "lf") end = "\n";
    else if (word == "etx") end = "\x03";
    else if (word == "none") end.clear();
    else return false;
    return true;
}

// Shows a line twice, as hex and as text with a dot for each control byte: the bytes 56 06 print
// as "<- 56 06  | V.".
void Print(const std::string& line) {
    static std::mutex mutex;
    std::string hex, text;
    char buf[4];
    // Unsigned, since a plain char may be negative: 0x80 and up would then print as FFFFFF80 and
    // fail the 0x20 test below.
    for (unsigned char c : line) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        hex += buf;
        text += (c >= 0x20 && c != 0x7F) ? static_cast<char>(c) : '.';
    }
    // The strings above are local, so the lock is needed just to keep one line and its flush
    // together.
    std::lock_guard lock(mutex);
    std::printf("<- %s | %s\n", hex.c_str(), text.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, name, end = "\r\n";
    bool ack = false, version = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option that comes last without its value matches no branch here and ends in the usage
        // text with exit code 2.
        if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (arg == "--name" && i + 1 < argc) name = argv[++i];
        else if (arg == "--end" && i + 1 < argc && LineEnd(argv[i + 1], end)) ++i;
        else if (arg == "--ack") ack = true;
        else if (arg == "--version") version = true;
        else {
            Usage();
            return 2;
        }
    }
    if (dir.empty() || name.empty()) {
        Usage();
        return 2;
    }

    // Blocked before the reader thread starts, so only sigwait sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        // The options and the handler are set before the path is printed, so whoever waits for
        // that output finds the board set up. The flush matters when stdout is a pipe, which would
        // hold the text back.
        BoardSim sim(dir, name);
        sim.SetLineEnd(end);
        sim.SetAckEachLine(ack);
        sim.SetAnswerVersion(version);
        sim.OnLine(Print);
        std::printf("%s -> %s\n", sim.LinkPath().c_str(), sim.DevicePath().c_str());
        std::fflush(stdout);
        int sig = 0;
        // Main sleeps here until SIGINT or SIGTERM. The signal is taken as a return value, not by
        // a handler, so sim is destroyed in the normal way on leaving the block.
        sigwait(&stop, &sig);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
