#pragma once
#include <QString>
#include <ostream>

#include "app/font_registrar.h"
#include "base/result.h"

namespace brevix {

// The folder the font files are looked up in: the program's own folder when the fonts are there (a
// build tree, a portable folder), else the installed font folder, whose path relative to the program's
// folder the build computes from the install layout. Fails when the program's folder is unknown.
Result<QString> get_base_dir();
// The same choice for a program whose folder is `program_dir`, with `installed_font_dir` relative to it.
QString base_dir_for(const QString& program_dir, const QString& installed_font_dir);

// Registers the two font files for this process and reports each outcome on standard output.
void load_custom_fonts();
// The same with the folder, the registration and the output handed in; never throws.
void load_custom_fonts(const QString& base_dir, FontRegistrar& registrar, std::ostream& out);

}  // namespace brevix
