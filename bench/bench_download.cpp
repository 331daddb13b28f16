// Layout download against a board that acknowledges every line at once: a
// full layout (15 rows of 8 keys) and 70 code entries of 16 patterns and 256
// symbols each. Prints the mean and the largest gap between two lines as the
// board receives them, for the layout rows and for the entry lines: what the
// tool itself spends per line, since the pseudo-terminal has no wire time.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "K_Layout.h"
#include "K_Wave.h"
#include "bench_tool.h"
#include "responder.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Gaps {
    double meanMs = 0, maxMs = 0;
    std::size_t count = 0;
    std::string maxAfter;
};

Gaps Measure(const std::vector<Clock::time_point>& at, const std::vector<std::string>& lines, std::size_t from,
             std::size_t to) {
    Gaps g;
    double sum = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        double ms = std::chrono::duration<double, std::milli>(at[i] - at[i - 1]).count();
        sum += ms;
        if (ms > g.maxMs) {
            g.maxMs = ms;
            g.maxAfter = lines[i - 1].substr(0, 16);
        }
        ++g.count;
    }
    g.meanMs = g.count ? sum / static_cast<double>(g.count) : 0;
    return g;
}

void Print(const char* what, const Gaps& g) {
    std::printf("%-28s %5zu gaps: mean %.3f ms, largest %.3f ms (after \"%s\")\n", what, g.count, g.meanMs, g.maxMs,
                g.maxAfter.c_str());
}

}  // namespace

int main() {
    BenchTool tool;
    BoardSim& sim = tool.sim;
    sim.SetAckEachLine(true);
    std::mutex mutex;
    std::vector<Clock::time_point> at;
    std::vector<std::string> lines;
    sim.OnLine([&](const std::string& line) {
        auto now = Clock::now();
        std::lock_guard lock(mutex);
        at.push_back(now);
        lines.push_back(line);
    });

    ScriptedResponder responder;  // every question answered with its first button: Yes, OK
    if (!tool.Start()) return 1;
    frmLayout->Show();

    for (int j = 0; j < 70; ++j) {
        WaveInfo& w = WaveTable[j];
        w.Carry = 380;
        w.DataBits = 256;
        w.RepeatBit = 2;
        for (int k = 0; k < 16; ++k) {
            w.High[k] = 100 + k;
            w.Width[k] = 200 + k;
        }
        for (int s = 0; s < w.DataBits; ++s) w.Pcode[s] = static_cast<std::uint8_t>(s % 16);
    }
    for (int r = 1; r <= 15; ++r)
        for (int c = 1; c <= 8; ++c) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "%03d(F%02d:W%02d)", (r * 8 + c) % 70 + 1, 1 + c % 3, c);
            frmLayout->sGrid->Cells[c][r] = cell;
        }
    // The start-up "Version" is not part of the download.
    Application->ProcessMessages();
    {
        std::lock_guard lock(mutex);
        at.clear();
        lines.clear();
    }

    auto t0 = Clock::now();
    frmLayout->btnTableWrite->Click();
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();

    std::lock_guard lock(mutex);
    const std::size_t rows = 15;
    if (lines.size() < rows + 1 || responder.Last("box") == nullptr || responder.Last("box")->text != "ダウンロード完了") {
        std::fprintf(stderr, "the download did not complete (%zu lines)\n", lines.size());
        return 1;
    }
    std::printf("download: %zu lines in %.3f s, %.3f ms per line\n", lines.size(), secs,
                secs * 1000 / static_cast<double>(lines.size()));
    Print("layout rows (echoed):", Measure(at, lines, 0, rows));
    Print("entry lines:", Measure(at, lines, rows + 1, lines.size()));
    Print("all lines:", Measure(at, lines, 0, lines.size()));
    ClosePort();
    Application->Shutdown();
    return 0;
}
