/*
 * Helps report trouble in JSON files: text cut off by a NUL, repeated keys, and names too long to
 * quote whole.
 */
#include "store/file_problems.h"

#include <unordered_map>

namespace brevix {

namespace {

constexpr qsizetype kLongestQuotedName = 60;

}  // namespace

qsizetype json_text_length(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes.size() : nul;
}

// The views point into the object's own keys, so it must outlive them unchanged.
std::vector<std::string_view> duplicate_keys(const Json& object) {
    std::vector<std::string_view> out;
    const auto& members = object.get_ref<const Json::object_t&>();
    if (members.size() < 2) return out;
    std::unordered_map<std::string_view, int> seen;
    seen.reserve(members.size());
    for (const auto& [key, value] : members) {
        // Equality with 2 lists a key given three times only once.
        if (++seen[key] == 2) out.push_back(key);
    }
    return out;
}

QString quoted_name(const QString& name) {
    if (name.size() <= kLongestQuotedName) return u'"' + name + u'"';
    // 59 units and the ellipsis make 60 between the quotes.
    return u'"' + name.left(kLongestQuotedName - 1) + QStringLiteral("\u2026\"");
}

}  // namespace brevix
