#include "pump_probe.h"

#include <QCoreApplication>
#include <QTimer>

void PostToGui(std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

// A zero-interval timer fires once in each pass of the event loop.
EachPump::EachPump(std::function<void()> call) : timer_(std::make_unique<QTimer>()) {
    QObject::connect(timer_.get(), &QTimer::timeout, [call = std::move(call)] { call(); });
    timer_->start(0);
}

EachPump::~EachPump() = default;
