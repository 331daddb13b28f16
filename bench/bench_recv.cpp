// Receive throughput: the simulated board sends 1 MiB of 60-byte CR LF lines
// as fast as the pseudo-terminal takes them; the tool cuts them into lines and
// shows them. Prints bytes per second into the pane and the peak resident memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_tool.h"

int main() {
    BenchTool tool;
    BoardSim& sim = tool.sim;
    if (!tool.Start()) return 1;

    const std::size_t total = 1 << 20;
    std::string line(58, 'x');
    line += "\r\n";
    std::size_t lines = total / line.size();
    std::string last = "END-OF-RUN";
    std::thread sender([&] {
        std::string block;
        for (std::size_t i = 0; i < lines; ++i) block += line;
        block += last + "\r\n";
        sim.Send(block);
    });
    auto t0 = std::chrono::steady_clock::now();
    auto done = [&] {
        auto& l = frmMain->memoRecv->Lines;
        return l.Count() > 0 && l[l.Count() - 1] == last;
    };
    while (!done()) {
        Application->WaitMessages(5);
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(120)) {
            std::fprintf(stderr, "timed out\n");
            return 1;
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sender.join();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("received %zu bytes in %.3f s: %.2f MiB/s; pane holds %d lines; peak RSS %ld KiB\n",
                lines * line.size(), secs, (lines * line.size()) / secs / (1 << 20), frmMain->memoRecv->Lines.Count(),
                ru.ru_maxrss);
    ClosePort();
    Application->Shutdown();
    return 0;
}
