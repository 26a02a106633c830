#include "app/exit_signals.h"

namespace brevix {

// Windows ends a windowed program through its window messages and the session's end, which Qt
// reports as it does on every system; there are no signals to watch.
struct ExitSignals::Impl {};

ExitSignals::ExitSignals(QObject* parent) : QObject(parent) {}

ExitSignals::~ExitSignals() = default;

void ExitSignals::restore_handlers() {}

}  // namespace brevix
