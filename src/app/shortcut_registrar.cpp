#include "app/shortcut_registrar.h"

namespace brevix {

namespace {

// A timer or repaint that falls due as a slice begins waits for all of it, after whatever else ran in
// that turn: well under half a frame keeps the window within one.
constexpr qint64 kSliceNs = 4'000'000;
// The slice start() runs itself, within the change that caused it: a small map is done in it.
constexpr qint64 kFirstSliceNs = 1'000'000;
// Registrations between looks at the clock: few enough that a slice ends well within a millisecond of
// its budget (the budget is in nanoseconds for the same reason).
constexpr int kBetweenClockChecks = 32;

}  // namespace

ShortcutRegistrar::ShortcutRegistrar(Register register_one, QObject* parent)
    : QObject(parent), register_one_(std::move(register_one)) {
    next_slice_.setSingleShot(true);
    next_slice_.setInterval(0);
    connect(&next_slice_, &QTimer::timeout, this, [this] {
        if (!map_) return;
        if (register_slice(kSliceNs)) {
            next_slice_.start();
        } else {
            map_ = nullptr;
            emit finished();
        }
    });
}

void ShortcutRegistrar::start(const CategoryMap& map) {
    map_ = &map;
    category_ = 0;
    shortcut_ = 0;
    next_slice_.stop();
    if (register_slice(kFirstSliceNs)) {
        next_slice_.start();
        return;
    }
    map_ = nullptr;
    emit finished();
}

void ShortcutRegistrar::stop() {
    next_slice_.stop();
    if (!map_) return;
    map_ = nullptr;
    emit finished();
}

bool ShortcutRegistrar::register_slice(qint64 budget_ns) {
    QElapsedTimer slice;
    slice.start();
    int until_clock_check = kBetweenClockChecks;
    for (; category_ < map_->size(); ++category_, shortcut_ = 0) {
        const auto& [name, category] = map_->at_position(category_);
        for (; shortcut_ < category.size(); ++shortcut_) {
            if (--until_clock_check == 0) {
                until_clock_check = kBetweenClockChecks;
                if (slice.nsecsElapsed() >= budget_ns) return true;
            }
            const auto& [shortcut, text] = category.at_position(shortcut_);
            register_one_(name, shortcut, text);
        }
    }
    return false;
}

}  // namespace brevix
