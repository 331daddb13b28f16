// The component library's thread class on std::thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal };

class TThread {
public:
    explicit TThread(bool CreateSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Resume();
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // The object deletes itself when Execute returns.
    bool FreeOnTerminate = false;
    TThreadPriority Priority = tpNormal;

    // Runs the call on the GUI thread and blocks until it has run there.
    void Synchronize(const std::function<void()>& method);

protected:
    virtual void Execute() = 0;

private:
    void Run();
    std::atomic<bool> terminated_{false};
    std::thread thread_;
    bool started_ = false;
};

// Wakes the GUI thread's event wait (a worker changed a flag the GUI waits on).
void WakeMainThread();
