#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace brevix {

// Measures the longest time the UI thread's event loop goes without running a 10 ms timer.
class StallMeter {
public:
    StallMeter() {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
    }
    void start() {
        since_.start();
        tick_.start();
    }
    qint64 stop() {
        longest_ = std::max(longest_, since_.elapsed());
        tick_.stop();
        return longest_;
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

}  // namespace brevix
