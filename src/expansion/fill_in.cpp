/*
 * Scans a text for input fields, once to collect their labels and once to put values in their
 * place. Both passes go through each_field(), so the labels asked for are the ones later looked
 * up, compared exactly and with case.
 */
#include "expansion/fill_in.h"

#include <algorithm>
#include <functional>

namespace brevix {

namespace {

constexpr std::u32string_view kOpening = U"(input:";

bool is_blank(char32_t c) {
    return c == U' ' || c == U'\t';
}

std::u32string trimmed(std::u32string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return std::u32string(s);
}

// Calls `field` for each field with its label and the span it covers; the text between goes to
// `plain`.
void each_field(std::u32string_view text, const std::function<void(std::u32string_view)>& plain,
                const std::function<void(const std::u32string&)>& field) {
    // End of the last field reported. Openings that turn out not to be fields leave it alone, so
    // their characters reach `plain` as ordinary text.
    std::size_t done = 0;
    for (std::size_t at = text.find(kOpening); at != std::u32string_view::npos;
         at = text.find(kOpening, at + 1)) {
        // The search advances by one character and can land inside a field already reported:
        // "(input:(input:a)" is one field labelled "(input:a", and the opening at 7 lies before
        // `done`, 16.
        if (at < done) continue;
        const std::size_t start = at + kOpening.size();
        const std::size_t close = text.find_first_of(U")\n", start);
        if (close == std::u32string_view::npos || text[close] != U')') continue;
        std::u32string label = trimmed(text.substr(start, close - start));
        if (label.empty()) continue;
        plain(text.substr(done, at - done));
        field(label);
        done = close + 1;
    }
    plain(text.substr(done));
}

}  // namespace

std::vector<std::u32string> fill_in_labels(std::u32string_view text) {
    std::vector<std::u32string> labels;
    each_field(
        text, [](std::u32string_view) {},
        [&](const std::u32string& label) {
            if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
        });
    return labels;
}

std::u32string fill_in_fields(std::u32string_view text,
                              const std::map<std::u32string, std::u32string>& values) {
    std::u32string out;
    each_field(
        text, [&](std::u32string_view piece) { out += piece; },
        [&](const std::u32string& label) {
            if (const auto it = values.find(label); it != values.end()) out += it->second;
        });
    return out;
}

}  // namespace brevix
