/*
 * Runs Execute on a separate std::thread and passes calls back to the GUI thread. Resume starts
 * Run, which applies the priority, calls Execute and then may delete the object. FreeOnTerminate
 * is read in both, so it must be set before Resume and left alone afterwards.
 */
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
        // A thread can't join itself, which would arise if the object is destroyed from its own
        // Execute.
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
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
    if (Priority == tpIdle) {
        sched_param p{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &p);
    }
    Execute();
    if (FreeOnTerminate) delete this;
}

void TThread::Synchronize(const std::function<void()>& method) {
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread itself a blocking queued call would deadlock, so the method runs directly.
    if (!app || QThread::currentThread() == app->thread()) {
        Dispatch(method);
        return;
    }
    // Capturing by reference works because the caller stays blocked until the call has finished.
    QMetaObject::invokeMethod(app, [&method] { Dispatch(method); }, Qt::BlockingQueuedConnection);
}

void WakeMainThread() {
    if (QCoreApplication* app = QCoreApplication::instance()) QCoreApplication::postEvent(app, new QEvent(QEvent::User));
}
