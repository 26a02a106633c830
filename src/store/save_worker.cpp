/*
 * One mutex guards what the two threads exchange: the request going in, the outcome coming back
 * and the maps to be freed. start() leaves a request and wakes run(), which saves it with the lock
 * released. The timer's look() then finds the outcome and emits done(), and take() collects it and
 * makes room for the next start().
 */
#include "store/save_worker.h"

namespace brevix {

// thread_ is the last member, so run() starts with the mutex, the queue and the flags already
// built.
SaveWorker::SaveWorker(QObject* parent) : QObject(parent), thread_([this] { run(); }) {
    look_.setInterval(kLookMs);
    look_.setTimerType(Qt::PreciseTimer);
    connect(&look_, &QTimer::timeout, this, &SaveWorker::look);
}

SaveWorker::~SaveWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SaveWorker::start(SaveRequest request) {
    busy_ = true;
    {
        std::lock_guard lock(mutex_);
        request_ = std::move(request);
        outcome_.reset();
    }
    wake_.notify_all();
    look_.start();
}

void SaveWorker::let_go(CategoryMap map) {
    {
        std::lock_guard lock(mutex_);
        let_go_.push_back(std::move(map));
    }
    wake_.notify_all();
}

void SaveWorker::look() {
    {
        std::lock_guard lock(mutex_);
        if (!outcome_) return;
    }
    look_.stop();
    emit done();
}

Result<SaveOutcome> SaveWorker::take() {
    std::unique_lock lock(mutex_);
    // take() may come before done(). One condition serves both threads, so each waiter tests its
    // own predicate.
    wake_.wait(lock, [this] { return outcome_.has_value(); });
    Result<SaveOutcome> out = std::move(*outcome_);
    outcome_.reset();
    busy_ = false;
    look_.stop();
    return out;
}

void SaveWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A request still waiting when the owner goes is saved too: it was asked for.
        wake_.wait(lock, [this] { return stopping_ || request_.has_value() || !let_go_.empty(); });
        if (!let_go_.empty()) {
            std::vector<CategoryMap> freed = std::move(let_go_);
            let_go_.clear();
            // Freed with the lock released, so that start() and look() do not wait for a large
            // map.
            lock.unlock();
            freed.clear();
            lock.lock();
            continue;
        }
        if (!request_) return;
        const SaveRequest request = std::move(*request_);
        request_.reset();
        lock.unlock();
        Result<SaveOutcome> out = save_request(request);
        lock.lock();
        outcome_ = std::move(out);
        wake_.notify_all();
    }
}

}  // namespace brevix
