/*
 * Reads rules text, lays the rules over one another and finds what they say for a window.
 * parse_app_rules cuts the text into lines and read_values turns each right-hand side into an
 * AppRule with only the named parts set. AppRules::merge files that under a lowercased name, and
 * lookup overlays the entries that match. An unset part means "not said", so a later rule can
 * change one part and leave the rest. A line that cannot be read becomes a message and the reading
 * goes on.
 */
#include "app_rules.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>

#include "abbreviation/small_file.h"
#include "app_rules_data.h"

namespace brevix::x11 {

namespace {

// Far more than a person writes by hand; a larger file is refused unread.
constexpr std::size_t kLargestRulesFile = 256 * 1024;
// How many unreadable lines the message names; the rest are counted.
constexpr std::size_t kProblemsNamed = 5;

using std::chrono::milliseconds;

// A rule's time beyond this is a typing mistake rather than a program's need.
constexpr milliseconds kLongestRuleTime{10000};

// Changes A to Z only, whatever the locale, so the bytes of a UTF-8 name outside ASCII stay as
// they are.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The carriage return counts as blank, so lines that end in CR LF read like the others. The result
// points into `text`.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A later word of the same kind replaces an earlier one: "paste type" ends as kType, while "paste
// ctrl+v" sets both method and key. An unknown word leaves `rule` untouched.
bool read_word(std::string_view word, AppRule& rule) {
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

// The field a timed item such as "quiet 250ms" sets; null for other words.
std::optional<milliseconds>* timed_field(std::string_view word, AppRule& rule) {
    const std::string name = lower_ascii(word);
    if (name == "quiet") return &rule.quiet_after_fetch;
    if (name == "paste-gap") return &rule.gap_before_paste;
    if (name == "repeat-delay") return &rule.repeat_delay;
    if (name == "backspace-gap") return &rule.backspace_gap;
    if (name == "formats-lifetime") return &rule.formats_lifetime;
    return nullptr;
}

// "250ms" or "2s".
std::optional<milliseconds> read_time(std::string_view word) {
    const std::string text = lower_ascii(word);
    std::string_view digits(text);
    long long scale = 1;
    // "ms" is tried first because "250ms" also ends in "s"; cutting only that would leave "250m",
    // which is no number.
    if (digits.ends_with("ms")) {
        digits.remove_suffix(2);
    } else if (digits.ends_with("s")) {
        digits.remove_suffix(1);
        scale = 1000;
    } else {
        return std::nullopt;
    }
    // Refuses signs and stray letters here, since from_chars would take "-5" and would stop
    // quietly at the "x" of "5x".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // The limit is divided by the scale, so the multiplication below cannot overflow. For seconds
    // it is 10000 / 1000 = 10: "10s" gives 10000 ms, "11s" gives max(), which read_values reports
    // as too long rather than as no time.
    long long count = 0;
    // Digits alone that do not fit are simply too long a time.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), count).ec != std::errc() ||
        count > kLongestRuleTime.count() / scale)
        return milliseconds::max();
    return milliseconds(count * scale);
}

// The words of a rule's right-hand side, split at commas and white space.
std::vector<std::string_view> words_of(std::string_view values) {
    std::vector<std::string_view> words;
    while (!values.empty()) {
        // Each separator ends a word and empty words are dropped, so "paste, quiet 250ms" gives
        // "paste", "quiet" and "250ms". The views point into `values`.
        const auto cut = values.find_first_of(", \t");
        const std::string_view word = values.substr(0, cut);
        values = cut == std::string_view::npos ? std::string_view() : values.substr(cut + 1);
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

// `text` in double quotes. Messages are built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) about a string literal joined to a std::string with `+`.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out += part;
    return out;
}

// Space, Tab, Enter or the punctuation marks, as the key set after "ends" names them.
bool read_ending_key(std::string_view word, EndingKeySet& keys) {
    // Only adds to `keys`, and changes nothing for another word, so read_values can try the next
    // word without using it up.
    const std::string name = lower_ascii(word);
    if (name == "space") {
        keys.space = true;
    } else if (name == "tab") {
        keys.tab = true;
    } else if (name == "enter") {
        keys.enter = true;
    } else if (name == "punctuation") {
        keys.punctuation = true;
    } else {
        return false;
    }
    return true;
}

// Reads the values of one rule; a failure says what is wrong with them.
Result<AppRule> read_values(std::string_view values) {
    AppRule rule;
    const std::vector<std::string_view> words = words_of(values);
    if (words.empty()) return fail("no value after \"=\"");
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (read_word(word, rule)) continue;
        if (lower_ascii(word) == "ends") {
            // Begins with no key, so only those named end a shortcut; a second "ends" on the line
            // replaces the first.
            EndingKeySet keys{false, false, false, false};
            std::size_t named = 0;
            // Looks one word ahead: "ends space tab quiet 250ms" takes "space" and "tab", then
            // leaves "quiet" to the outer loop.
            while (i + 1 < words.size() && read_ending_key(words[i + 1], keys)) {
                ++i;
                ++named;
            }
            if (named == 0) return fail("\"ends\" needs keys, such as \"ends space\" or \"ends space tab\"");
            rule.ending_keys = keys;
            continue;
        }
        std::optional<milliseconds>* field = timed_field(word, rule);
        if (!field) return fail(joined({"unknown value ", quoted(word)}));
        const std::string name = quoted(lower_ascii(word));
        if (i + 1 == words.size()) {
            return fail(
                joined({name, " needs a time, such as ", quoted(joined({lower_ascii(word), " 250ms"}))}));
        }
        // Moving `i` on keeps the loop from reading the time as a value of its own. "0ms" is
        // accepted and counts as set, so it overrides a default.
        const std::string_view time_word = words[++i];
        const std::optional<milliseconds> time = read_time(time_word);
        if (!time)
            return fail(
                joined({quoted(time_word), " is not a time for ", name, " (write it as 250ms or 2s)"}));
        if (*time > kLongestRuleTime) return fail(joined({name, " is longer than 10s"}));
        *field = *time;
    }
    return rule;
}

}  // namespace

// No rule can unset a part. "auto" is a set value too, so it does replace an earlier "paste".
void AppRule::overlay(const AppRule& other) {
    if (other.method) method = other.method;
    if (other.paste_key) paste_key = other.paste_key;
    if (other.ending_keys) ending_keys = other.ending_keys;
    if (other.quiet_after_fetch) quiet_after_fetch = other.quiet_after_fetch;
    if (other.gap_before_paste) gap_before_paste = other.gap_before_paste;
    if (other.repeat_delay) repeat_delay = other.repeat_delay;
    if (other.backspace_gap) backspace_gap = other.backspace_gap;
    if (other.formats_lifetime) formats_lifetime = other.formats_lifetime;
}

// Works on its own copy of the defaults. A new timed part needs a line here, in overlay and in
// timed_field.
Deadlines AppRule::deadlines(Deadlines defaults) const {
    if (quiet_after_fetch) defaults.quiet_after_fetch = *quiet_after_fetch;
    if (gap_before_paste) defaults.gap_before_paste = *gap_before_paste;
    if (repeat_delay) defaults.repeat_delay = *repeat_delay;
    if (backspace_gap) defaults.backspace_gap = *backspace_gap;
    if (formats_lifetime) defaults.formats_lifetime = *formats_lifetime;
    return defaults;
}

void AppRules::merge(const std::string& window_class, const AppRule& rule) {
    std::string name = lower_ascii(window_class);
    // Exact names go to the map, where a new one starts as an empty rule.
    if (!name.ends_with('*')) {
        by_class_[name].overlay(rule);
        return;
    }
    // "jetbrains-*" is kept as "jetbrains-". A lone "*" becomes the empty prefix, which fits every
    // name.
    name.pop_back();
    auto it = std::find_if(by_prefix_.begin(), by_prefix_.end(),
                           [&](const auto& entry) { return entry.first == name; });
    // A prefix seen before keeps its first place in the list, and lookup's result depends on that
    // order. insert returns an iterator to the new entry, valid even if the vector has moved.
    if (it == by_prefix_.end()) it = by_prefix_.insert(by_prefix_.end(), {name, AppRule{}});
    it->second.overlay(rule);
}

void AppRules::merge(const AppRules& other) {
    // The star is put back so that the other merge files the rule as a prefix again.
    for (const auto& [prefix, rule] : other.by_prefix_) merge(prefix + "*", rule);
    for (const auto& [window_class, rule] : other.by_class_) merge(window_class, rule);
}

AppRule AppRules::lookup(std::string_view instance, std::string_view window_class) const {
    AppRule result;
    // The class comes second and so wins part by part: even a prefix rule for the class overrides
    // an exact rule for the instance.
    for (std::string_view name : {instance, window_class}) {
        if (name.empty()) continue;
        const std::string lower = lower_ascii(name);
        // Overlaid in list order, not by length: with "ab*" given before "a*", the latter wins for
        // "abc" where both set a part.
        for (const auto& [prefix, rule] : by_prefix_) {
            if (lower.starts_with(prefix)) result.overlay(rule);
        }
        auto it = by_class_.find(lower);
        if (it != by_class_.end()) result.overlay(it->second);
    }
    return result;
}

ParsedAppRules parse_app_rules(std::string_view text) {
    ParsedAppRules parsed;
    std::size_t line_number = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in a message matches the user's editor.
        ++line_number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Cut before the line is split, so neither a name nor a value can contain '#'.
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
                                      "ctrl+shift+v or shift+insert\", with times such as quiet 250ms");
            continue;
        }
        // One bad value drops the whole line: "xterm = paste, quiet" does not set paste either.
        const Result<AppRule> rule = read_values(line.substr(equals + 1));
        if (!rule) {
            parsed.problems.push_back(where + ": " + rule.error());
            continue;
        }
        parsed.rules.merge(std::string(name), *rule);
    }
    return parsed;
}

const AppRules& built_in_app_rules() {
    // Parsed once, at the first call; later calls return the same object.
    static const AppRules rules = parse_app_rules(kBuiltInAppRules).rules;
    return rules;
}

LoadedAppRules load_app_rules(const std::string& user_file) {
    // A copy, so the user's rules never reach the shared built-in ones.
    LoadedAppRules loaded{built_in_app_rules(), {}};
    if (user_file.empty()) return loaded;
    // The file is the user's to put anything at: a named pipe must not stop the program, nor a huge
    // file of bad lines bury it in one message.
    const auto content = read_small_file(user_file, kLargestRulesFile);
    if (!content) {
        loaded.user_file = fail("The program rules file could not be read: " + content.error() +
                                " The built-in rules are used.");
        return loaded;
    }
    if (!content->has_value()) return loaded;
    ParsedAppRules parsed = parse_app_rules(**content);
    // Merged before the problems are looked at: the good lines hold even when user_file is a
    // failure, so callers should use the rules in both cases.
    loaded.rules.merge(parsed.rules);
    if (!parsed.problems.empty()) {
        std::string warning = "Some lines of the program rules file " + user_file + " were ignored:";
        // With 7 problems, 5 are named and the message ends in "... and 2 more."
        const std::size_t named = std::min(parsed.problems.size(), kProblemsNamed);
        for (std::size_t i = 0; i < named; ++i) warning += "\n" + parsed.problems[i];
        if (parsed.problems.size() > named)
            warning += "\n... and " + std::to_string(parsed.problems.size() - named) + " more.";
        loaded.user_file = fail(std::move(warning));
    }
    return loaded;
}

}  // namespace brevix::x11
