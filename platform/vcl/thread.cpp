#include "vcl/thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <pthread.h>
#include <sched.h>

#include "vcl/controls.h"

TThread::TThread(bool CreateSuspended) {
    if (!CreateSuspended) Resume();
}

TThread::~TThread() {
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace {

std::function<void()> terminateObserver;

// Qt's blocking queued call hands the work over through its own semaphore,
// which ThreadSanitizer does not see: these tell it about both hand-overs.
#if defined(__SANITIZE_THREAD__)
void HandOver(const void* token) { __tsan_release(const_cast<void*>(token)); }
void TakeOver(const void* token) { __tsan_acquire(const_cast<void*>(token)); }
#else
void HandOver(const void*) {}
void TakeOver(const void*) {}
#endif

}  // namespace

void SetTerminateObserver(std::function<void()> observer) { terminateObserver = std::move(observer); }

void TThread::Terminate() {
    terminated_ = true;
    if (terminateObserver) terminateObserver();
}

void TThread::Resume() {
    if (started_) return;
    started_ = true;
    // A self-freeing thread may end before this returns: it keeps no handle
    // that its own destructor would have to touch.
    if (FreeOnTerminate) std::thread([this] { Run(); }).detach();
    else thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    // Idle means: never take the processor from others when woken. The batch
    // class does that; the idle class and a high nice value would also leave
    // the thread without time for as long as the machine is busy, and a
    // thread that sleeps until input comes would answer late.
    if (Priority == tpIdle) {
        sched_param p{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &p);
    }
    Execute();
    if (FreeOnTerminate) delete this;
}

void TThread::Synchronize(const std::function<void()>& method) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Dispatch(method);
        return;
    }
    HandOver(&method);
    QMetaObject::invokeMethod(
        app,
        [&method] {
            TakeOver(&method);
            Dispatch(method);
            HandOver(&method);
        },
        Qt::BlockingQueuedConnection);
    TakeOver(&method);
}

void WakeMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) QCoreApplication::postEvent(app, new QEvent(QEvent::User));
}
