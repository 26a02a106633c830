/*
 * Runs the real program in a home folder of its own on a test desktop and drives it from outside,
 * as a user would. Starting writes the data, rules and settings files, brings up an accessibility
 * bus, launches the program on it, finds the main window, clicks the switch on and types a probe
 * shortcut until it expands. Afterwards controls are found through the accessibility bus, windows
 * through xdotool, and the number of expansions is read from the data file that the program keeps.
 * The desktop is held by plain pointer, so it must outlive the object.
 */
#include "brevix_program.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace brevix::e2e {

namespace {

// start() types this shortcut to prove that expansion works, so count() is already at least 1 when
// a test gets the program. Tests should compare with a count taken beforehand, not with zero.
constexpr char kProbeShortcut[] = "brevixprobe";
constexpr char kProbeText[] = "on";

// Boxes the program shows carry its name too, but belong to the main window.
std::string main_window(const XvfbSession& session, std::chrono::milliseconds timeout) {
    const std::vector<std::string> environment{"DISPLAY=" + session.display()};
    std::string found;
    wait_until(
        [&] {
            const auto listed =
                run_program({"xdotool", "search", "--onlyvisible", "--name", "^Brevix$"}, environment, 10s);
            // A search without a match also ends with a non-zero status, so this means "not yet"
            // and the wait goes on.
            if (!listed || listed->status != 0) return false;
            std::istringstream lines(listed->output);
            for (std::string window; std::getline(lines, window);) {
                if (window.empty()) continue;
                const auto owner =
                    run_program({"xprop", "-id", window, "WM_TRANSIENT_FOR"}, environment, 10s);
                // For a box, xprop prints a line with "window id" naming its parent; for a window
                // without the property it does not. A window that vanished between the two
                // commands makes xprop fail and is passed over.
                if (owner && owner->status == 0 && owner->output.find("window id") == std::string::npos) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout, [] { std::this_thread::sleep_for(100ms); });
    return found;
}

}  // namespace

std::unique_ptr<BrevixProgram> BrevixProgram::start(const Desktop& desktop, const Shortcuts& shortcuts,
                                                    std::string& error, const std::string& rules) {
    return start(desktop, Setup{{{"General", shortcuts}}, rules, {}}, error);
}

std::unique_ptr<BrevixProgram> BrevixProgram::start(const Desktop& desktop, const Setup& setup,
                                                    std::string& error) {
    // The constructor is private, which rules out make_unique. Each early return below drops the
    // object together with the bus and process it already holds.
    std::unique_ptr<BrevixProgram> program(new BrevixProgram);
    const std::string home = desktop.make_folder("brevix-home");
    program->data_file_ = home + "/.brevix_data.json";
    nlohmann::ordered_json data;
    // Made first so that "General" exists, and leads the file, even when the setup has no such
    // category.
    data["snippets"]["General"] = nlohmann::ordered_json::object();
    for (const auto& [category, shortcuts] : setup.categories) {
        nlohmann::ordered_json& held = data["snippets"][category];
        // A new key starts as null; the empty object keeps a category without shortcuts from being
        // written as null. A category listed twice is merged, the later text winning for the same
        // shortcut.
        if (held.is_null()) held = nlohmann::ordered_json::object();
        for (const auto& [shortcut, text] : shortcuts) held[shortcut] = text;
    }
    // Set after the test's own shortcuts, so the probe wins over an entry of the same name.
    data["snippets"]["General"][kProbeShortcut] = kProbeText;
    data["expansions"] = 0;
    const std::vector<std::pair<std::string, std::string>> files{
        {program->data_file_, data.dump(2, ' ', true)},
        {home + "/.brevix_rules", setup.rules},
        {home + "/.brevix_settings", setup.settings}};
    for (const auto& [path, content] : files) {
        // Empty rules or settings mean no file at all, so the program starts as for a user who
        // never had one.
        if (content.empty()) continue;
        std::ofstream out(path, std::ios::binary);
        out << content;
        if (!out) {
            error = "cannot write " + path;
            return nullptr;
        }
    }
    const XvfbSession& session = desktop.session();
    // The bus has to be up before the launch, because its environment entries are handed to the
    // program.
    program->accessibility_ = AccessibilityBus::start(home + "/buses", session.display(), error);
    if (!program->accessibility_) return nullptr;
    std::vector<std::string> environment{"HOME=" + home, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
    for (const std::string& entry : program->accessibility_->environment()) environment.push_back(entry);
    program->process_ = session.launch({BREVIX_PROGRAM}, environment);
    // A failed launch and a window that never shows both end as an empty id, and so in the same
    // error.
    const std::string window = program->process_ ? main_window(session, 30s) : std::string();
    if (window.empty()) {
        error = "the Brevix window did not appear";
        return nullptr;
    }
    // switch_expansion() below uses both the desktop and the window, so they are set before it is
    // called.
    program->desktop_ = &desktop;
    program->window_ = window;
    if (!program->switch_expansion(true)) {
        error = "cannot click the Brevix switch on";
        return nullptr;
    }
    // The click is handled on the program's own event loop: expand a probe until it works.
    auto probe = XtermTarget::open(session, error);
    if (!probe) return nullptr;
    const bool on = wait_until(
        [&] {
            session.type(std::string(kProbeShortcut) + " ", 20);
            return program->wait_for_count(1, 3s);
        },
        30s);
    if (!on) {
        error = "switched on, the program did not expand the probe shortcut in an xterm";
        return nullptr;
    }
    session.key({"Return"});
    probe->finish();
    return program;
}

// The switch announces the action it offers, so "Disable Brevix" is what it says while on. If it
// already says the wanted thing nothing is clicked, as a click would turn it the other way.
// Otherwise it is clicked once and given 15 seconds to change.
bool BrevixProgram::switch_expansion(bool on) const {
    const std::string said = std::string("Expansion switch: ") + (on ? "Disable Brevix" : "Enable Brevix");
    const std::optional<ControlBox> toggle = accessibility_->find("Expansion switch", 30s);
    if (!toggle) return false;
    if (accessibility_->find(said, 0ms)) return true;
    // The window is raised first so that the click, at screen coordinates, does not land on one
    // covering it. The centre is the target: x 100 and width 40 give 120.
    if (!desktop_->activate(window_) ||
        !desktop_->session().click_at(toggle->x + toggle->width / 2, toggle->y + toggle->height / 2)) {
        return false;
    }
    return accessibility_->find(said, 15s).has_value();
}

bool BrevixProgram::shows(const std::string& name, std::chrono::milliseconds timeout) const {
    return accessibility_->find(name, timeout).has_value();
}

// Relies on the declaration order in the class: process_ comes last, so it is destroyed before
// accessibility_.
BrevixProgram::~BrevixProgram() = default;

// Parsing without exceptions turns a missing or half-written file into a discarded value, hence
// -1, so a caller that polls while the program is writing simply tries again.
std::int64_t BrevixProgram::count() const {
    std::ifstream in(data_file_, std::ios::binary);
    const auto data = nlohmann::json::parse(in, nullptr, false);
    if (data.is_discarded() || !data.contains("expansions") || !data["expansions"].is_number_integer())
        return -1;
    return data["expansions"].get<std::int64_t>();
}

// The same search as for the main window, less window_ itself. A failed search gives an empty list
// too, just like no boxes.
std::vector<std::string> BrevixProgram::message_boxes() const {
    const auto found = run_program({"xdotool", "search", "--onlyvisible", "--name", "^Brevix$"},
                                   {"DISPLAY=" + desktop_->session().display()}, 10s);
    std::vector<std::string> boxes;
    if (!found || found->status != 0) return boxes;
    std::istringstream lines(found->output);
    for (std::string window; std::getline(lines, window);) {
        if (!window.empty() && window != window_) boxes.push_back(window);
    }
    return boxes;
}

int BrevixProgram::dismiss_message_boxes() const {
    const std::vector<std::string> boxes = message_boxes();
    for (const std::string& box : boxes) {
        // Return goes to whichever window has the focus, so it is pressed only once the box has
        // it. A box that could not be activated stays open but is still counted in the result.
        if (desktop_->activate(box)) desktop_->session().key({"Return"});
    }
    return static_cast<int>(boxes.size());
}

bool BrevixProgram::wait_for_count(std::int64_t count, std::chrono::milliseconds timeout) const {
    // At least `count`, so an extra expansion passes as well; an unreadable file (-1) does not
    // satisfy a count of 0 or more.
    return wait_until([&] { return this->count() >= count; }, timeout);
}

}  // namespace brevix::e2e
