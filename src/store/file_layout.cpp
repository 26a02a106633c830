/*
 * Appends JSON text to one growing string as the caller walks its data. Each member is a key
 * followed by a value or a nested object, and each begin_object needs its end_object, because
 * depth_ sets the indentation. The single flag first_member_ serves all levels: opening an object
 * sets it, and writing a member or closing an object clears it.
 */
#include "store/file_layout.h"

namespace brevix {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char16_t unit) {
    const char escape[6] = {'\\',
                            'u',
                            kHex[(unit >> 12) & 0xf],
                            kHex[(unit >> 8) & 0xf],
                            kHex[(unit >> 4) & 0xf],
                            kHex[unit & 0xf]};
    out.append(escape, 6);
}

}  // namespace

void FileLayoutWriter::newline_indent() {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void FileLayoutWriter::begin_object() {
    out_ += '{';
    ++depth_;
    first_member_ = true;
}

// The comma is written before a later member rather than after an earlier one, so the last member
// never has one trailing.
void FileLayoutWriter::before_member() {
    if (!first_member_) out_ += ',';
    first_member_ = false;
    newline_indent();
}

void FileLayoutWriter::key(const QString& name) {
    before_member();
    string(name);
    out_ += ": ";
}

void FileLayoutWriter::value(const QString& text) {
    string(text);
}

void FileLayoutWriter::value(ExpansionCount number) {
    out_ += std::to_string(number);
}

void FileLayoutWriter::end_object() {
    // Lowered before the line break, so the closing brace lines up with the line that opened the
    // object.
    --depth_;
    // An object with no members stays "{}" on one line.
    if (!first_member_) newline_indent();
    out_ += '}';
    // The object just closed was itself a member of the one around it, so the next key there needs
    // a comma, even after an empty "{}".
    first_member_ = false;
}

void FileLayoutWriter::category_map(const CategoryMap& map) {
    begin_object();
    for (const auto& [name, category] : map) {
        key(name);
        begin_object();
        for (const auto& [shortcut, text] : category) {
            key(shortcut);
            value(text);
        }
        end_object();
    }
    end_object();
}

void FileLayoutWriter::string(const QString& text) {
    out_ += '"';
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        switch (u) {
            case u'"':
                out_ += "\\\"";
                continue;
            case u'\\':
                out_ += "\\\\";
                continue;
            case u'\b':
                out_ += "\\b";
                continue;
            case u'\f':
                out_ += "\\f";
                continue;
            case u'\n':
                out_ += "\\n";
                continue;
            case u'\r':
                out_ += "\\r";
                continue;
            case u'\t':
                out_ += "\\t";
                continue;
            default:
                break;
        }
        if (u >= 0x20 && u < 0x7f) {
            // Copy the whole run of plain characters at once.
            qsizetype end = i + 1;
            // The run stops before a quote or backslash, so that the switch above escapes it on
            // the next pass.
            while (end < size && units[end] >= 0x20 && units[end] < 0x7f && units[end] != u'"' &&
                   units[end] != u'\\') {
                ++end;
            }
            const std::size_t start = out_.size();
            out_.resize(start + static_cast<std::size_t>(end - i));
            for (qsizetype k = i; k < end; ++k)
                out_[start + static_cast<std::size_t>(k - i)] = static_cast<char>(units[k]);
            // The loop's own ++i then lands on end. For ab"c the run is 0 to 2, i becomes 1, and
            // the next unit looked at is the quote at 2.
            i = end - 1;
        } else if (u >= 0xd800 && u <= 0xdbff && i + 1 < size && units[i + 1] >= 0xdc00 &&
                   units[i + 1] <= 0xdfff) {
            append_unicode_escape(out_, u);
            append_unicode_escape(out_, units[++i]);
        } else if (u >= 0xd800 && u <= 0xdfff) {
            // A lone surrogate is no character; write the replacement character as a JSON writer would.
            append_unicode_escape(out_, 0xfffd);
        } else {
            // Left here are control characters without a short escape, 0x7f, and units above it
            // that are not surrogates.
            append_unicode_escape(out_, u);
        }
    }
    out_ += '"';
}

}  // namespace brevix
