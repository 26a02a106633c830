#include "app_rules.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_rules_data.h"

namespace brevix::x11 {

namespace {

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool read_value(std::string_view word, AppRule& rule) {
    const std::string value = lower_ascii(word);
    if (value == "paste") {
        rule.method = InsertMethod::kPaste;
    } else if (value == "type") {
        rule.method = InsertMethod::kType;
    } else if (value == "never") {
        rule.method = InsertMethod::kNever;
    } else if (value == "auto") {
        rule.method = InsertMethod::kAuto;
    } else if (value == "ctrl+v") {
        rule.paste_key = PasteKey::kCtrlV;
    } else if (value == "ctrl+shift+v" || value == "shift+ctrl+v") {
        rule.paste_key = PasteKey::kCtrlShiftV;
    } else if (value == "shift+insert") {
        rule.paste_key = PasteKey::kShiftInsert;
    } else {
        return false;
    }
    return true;
}

}  // namespace

void AppRules::merge(const std::string& window_class, const AppRule& rule) {
    AppRule& kept = by_class_[lower_ascii(window_class)];
    if (rule.method) kept.method = rule.method;
    if (rule.paste_key) kept.paste_key = rule.paste_key;
}

void AppRules::merge(const AppRules& other) {
    for (const auto& [window_class, rule] : other.by_class_) merge(window_class, rule);
}

AppRule AppRules::lookup(std::string_view instance, std::string_view window_class) const {
    AppRule result;
    for (std::string_view name : {instance, window_class}) {
        if (name.empty()) continue;
        auto it = by_class_.find(lower_ascii(name));
        if (it == by_class_.end()) continue;
        if (it->second.method) result.method = it->second.method;
        if (it->second.paste_key) result.paste_key = it->second.paste_key;
    }
    return result;
}

ParsedAppRules parse_app_rules(std::string_view text) {
    ParsedAppRules parsed;
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;

        const std::string where = "line " + std::to_string(line_number);
        const auto equals = line.find('=');
        const std::string_view name = equals == std::string_view::npos ? line : trim(line.substr(0, equals));
        if (equals == std::string_view::npos || name.empty() ||
            name.find_first_of(" \t") != std::string_view::npos) {
            parsed.problems.push_back(where +
                                      ": expected \"window class = paste, type, never, ctrl+v, "
                                      "ctrl+shift+v or shift+insert\"");
            continue;
        }
        AppRule rule;
        bool any = false;
        bool bad = false;
        std::string_view values = line.substr(equals + 1);
        while (!values.empty()) {
            const auto cut = values.find_first_of(", \t");
            const std::string_view word = values.substr(0, cut);
            values = cut == std::string_view::npos ? std::string_view() : values.substr(cut + 1);
            if (word.empty()) continue;
            if (!read_value(word, rule)) {
                parsed.problems.push_back(where + ": unknown value \"" + std::string(word) + "\"");
                bad = true;
                break;
            }
            any = true;
        }
        if (bad) continue;
        if (!any) {
            parsed.problems.push_back(where + ": no value after \"=\"");
            continue;
        }
        parsed.rules.merge(std::string(name), rule);
    }
    return parsed;
}

const AppRules& built_in_app_rules() {
    static const AppRules rules = parse_app_rules(kBuiltInAppRules).rules;
    return rules;
}

AppRules load_app_rules(const std::string& user_file, std::string& warning) {
    AppRules rules = built_in_app_rules();
    warning.clear();
    if (user_file.empty()) return rules;
    std::error_code missing;
    if (!std::filesystem::exists(user_file, missing) && !missing) return rules;
    std::ifstream in(user_file, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(user_file, missing)) {
        warning = "The program rules file " + user_file + " could not be read; the built-in rules are used.";
        return rules;
    }
    std::ostringstream content;
    content << in.rdbuf();
    ParsedAppRules parsed = parse_app_rules(content.str());
    rules.merge(parsed.rules);
    if (!parsed.problems.empty()) {
        warning = "Some lines of the program rules file " + user_file + " were ignored:";
        for (const auto& problem : parsed.problems) warning += "\n" + problem;
    }
    return rules;
}

}  // namespace brevix::x11
