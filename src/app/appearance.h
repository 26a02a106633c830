#pragma once

class QApplication;

namespace brevix {

// The toolkit's dark appearance with a dark-blue accent; decides only what no widget sets itself.
// Must run before any widget exists.
void apply_dark_appearance(QApplication& app);

}  // namespace brevix
