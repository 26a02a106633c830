#pragma once
#include <QByteArray>
#include <string>

#include "store/category_map.h"

namespace brevix {

// Writes the layout of every Brevix file directly from the map, byte for byte what
// `ordered_json::dump(2, ' ', true)` gives: two-space indent, `{}` for an empty object, ASCII only with
// lower-case \u escapes and surrogate pairs, no line end after the last brace. Much faster than building
// a JSON value first, which matters because the data file is rewritten on every expansion.
class FileLayoutWriter final {
public:
    void begin_object();
    void key(const QString& name);
    void value(const QString& text);
    void value(ExpansionCount number);
    void end_object();
    // The map as an object of objects, at the current nesting level.
    void category_map(const CategoryMap& map);

    QByteArray take() const { return QByteArray(out_.data(), static_cast<qsizetype>(out_.size())); }

private:
    void before_member();
    void newline_indent();
    void string(const QString& text);

    std::string out_;
    int depth_ = 0;
    bool first_member_ = true;
};

}  // namespace brevix
