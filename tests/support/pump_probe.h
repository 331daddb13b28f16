// Hooks into the GUI thread's event pump, so that a test can count what the
// pumps of a wait handle instead of timing them.
#pragma once

#include <functional>
#include <memory>

class QTimer;

// Queues the call on the GUI thread; the next pump runs it.
void PostToGui(std::function<void()> call);

// Runs the call in every pass of the pump, for as long as the object lives.
class EachPump {
public:
    explicit EachPump(std::function<void()> call);
    ~EachPump();
    EachPump(const EachPump&) = delete;
    EachPump& operator=(const EachPump&) = delete;

private:
    std::unique_ptr<QTimer> timer_;
};
