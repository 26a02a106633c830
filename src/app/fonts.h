#pragma once
#include <QString>

namespace brevix {

// The folder the font files are looked up in.
QString get_base_dir();
// Registers the two font files for this process and reports each outcome on standard output.
void load_custom_fonts();

}  // namespace brevix
