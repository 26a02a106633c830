#pragma once
#include <QByteArray>

#include "store/category_map.h"

namespace brevix {

// The map as CSV, the columns CSV import reads: a header row "shortcut,text,category", then one row per
// shortcut in map order. Fields are quoted where RFC 4180 needs it (and where spaces at an end would be
// trimmed by a reader); rows end in CR LF; UTF-8 without a byte-order mark. Empty categories have no row.
QByteArray csv_file_bytes(const CategoryMap& map);

}  // namespace brevix
