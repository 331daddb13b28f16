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
    // A self-freeing thread may end and free itself as soon as this has set
    // the request: the caller must not touch the object afterwards.
    void Terminate();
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

// Runs on the requesting thread after every termination request, when the
// thread object may already be gone. Tests use it to let a thread end right
// there; null (the default) does nothing.
void SetTerminateObserver(std::function<void()> observer);

// Wakes the GUI thread's event wait (a worker changed a flag the GUI waits on).
void WakeMainThread();
