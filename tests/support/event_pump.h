#pragma once
#include <QEventLoop>
#include <QTimer>

#include "wait_until.h"

namespace brevix::testing {

// The pause for wait_until in tests whose answers come through the Qt event loop: handles what comes
// within a few milliseconds, sleeping while nothing does.
inline void pump_events() {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
}

// wait_until with the event loop running meanwhile.
inline bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    return wait_until(condition, timeout, pump_events);
}

}  // namespace brevix::testing
