// How long a received line takes to be in view: the simulated board sends one
// CR LF line at a time, and the time runs from the moment the pseudo-terminal
// has taken its delimiter to the first paint of the received-text pane that
// shows the line as its last one. Prints the mean, the median and the largest.
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench_tool.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the time of the first paint of the pane whose last line is the one awaited.
class PaintWatch : public QObject {
public:
    PaintWatch(QPlainTextEdit* edit) : edit_(edit) { edit->viewport()->installEventFilter(this); }
    void Await(const QString& line) {
        awaited_ = line;
        painted_ = false;
    }
    bool Painted() const { return painted_; }
    Clock::time_point At() const { return at_; }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted_ && edit_->document()->lastBlock().text() == awaited_) {
            painted_ = true;
            at_ = Clock::now();
        }
        return QObject::eventFilter(obj, e);
    }

private:
    QPlainTextEdit* edit_;
    QString awaited_;
    bool painted_ = true;
    Clock::time_point at_;
};

}  // namespace

int main() {
    BenchTool tool;
    BoardSim& sim = tool.sim;
    if (!tool.Start()) return 1;
    auto* edit = qobject_cast<QPlainTextEdit*>(frmMain->memoRecv->Widget());
    if (!edit) {
        std::fprintf(stderr, "the pane is no plain-text edit\n");
        return 1;
    }
    PaintWatch watch(edit);

    const int n = 300;
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        std::string text = "board line " + std::to_string(i) + " 0123456789ABCDEF";
        watch.Await(QString::fromLatin1(text.c_str()));
        auto t0 = Clock::now();
        sim.Send(text + "\r\n");
        auto deadline = t0 + std::chrono::seconds(10);
        while (!watch.Painted() && Clock::now() < deadline) Application->WaitMessages(100);
        if (!watch.Painted()) {
            std::fprintf(stderr, "line %d was not shown\n", i);
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(watch.At() - t0).count());
        // A pause as between the board's answers, so each line arrives at an idle tool.
        auto idle = Clock::now() + std::chrono::milliseconds(20);
        while (Clock::now() < idle) Application->WaitMessages(5);
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("received line to pane painted: %d lines, mean %.2f ms, median %.2f ms, 95th %.2f ms, largest %.2f ms\n",
                n, sum / n, ms[n / 2], ms[n * 95 / 100], ms.back());
    ClosePort();
    Application->Shutdown();
    return 0;
}
