#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "abbreviation/service.h"
#include "base/result.h"
#include "deadlines.h"

namespace brevix::x11 {

// How an expansion reaches a program: automatically (typed when short and on the keyboard, else
// pasted), always pasted, always typed, or not at all.
enum class InsertMethod { kAuto, kPaste, kType, kNever };
enum class PasteKey { kCtrlV, kCtrlShiftV, kShiftInsert };

// What the rules say for one program; unset parts take the defaults.
struct AppRule {
    std::optional<InsertMethod> method;
    std::optional<PasteKey> paste_key;
    // Which keys end a shortcut there (narrowing the keys chosen for every program): Space only where a
    // completion popup takes Enter and Tab.
    std::optional<EndingKeySet> ending_keys;
    // The fields of Deadlines that a rule may change for its program.
    std::optional<std::chrono::milliseconds> quiet_after_fetch;
    std::optional<std::chrono::milliseconds> gap_before_paste;
    std::optional<std::chrono::milliseconds> repeat_delay;
    std::optional<std::chrono::milliseconds> backspace_gap;
    std::optional<std::chrono::milliseconds> formats_lifetime;

    // Sets the parts `other` sets.
    void overlay(const AppRule& other);
    // `defaults` with the times this rule sets.
    Deadlines deadlines(Deadlines defaults = {}) const;
};

// Rules by window class, matched without regard to case. A class ending in '*' names every class that
// begins with what comes before it ("jetbrains-*"); a rule for the exact class is laid over it.
class AppRules final {
public:
    // A later rule for the same class overrides the parts it sets.
    void merge(const std::string& window_class, const AppRule& rule);
    void merge(const AppRules& other);
    // The rule for a window whose WM_CLASS is (`instance`, `window_class`); the class wins over the
    // instance.
    AppRule lookup(std::string_view instance, std::string_view window_class) const;
    bool empty() const { return by_class_.empty() && by_prefix_.empty(); }

private:
    std::unordered_map<std::string, AppRule> by_class_;
    // Prefix rules, in the order first given.
    std::vector<std::pair<std::string, AppRule>> by_prefix_;
};

struct ParsedAppRules {
    AppRules rules;
    // One entry per line that could not be read, naming the line.
    std::vector<std::string> problems;
};

// Reads the rules file format documented in app_rules.txt.
ParsedAppRules parse_app_rules(std::string_view text);

// The rules shipped with Brevix.
const AppRules& built_in_app_rules();

struct LoadedAppRules {
    AppRules rules;
    // Whether the user's file was read whole; a failure says, for the user, what was not.
    Result<> user_file;
};

// The built-in rules with the user's file laid over them. A missing file gives the built-in rules;
// an unreadable or partly broken one gives them too (with what could be read of it), and says so.
LoadedAppRules load_app_rules(const std::string& user_file);

}  // namespace brevix::x11
