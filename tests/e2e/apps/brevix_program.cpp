#include "brevix_program.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace brevix::e2e {

namespace {

constexpr char kProbeShortcut[] = "brevixprobe";
constexpr char kProbeText[] = "on";

}  // namespace

std::unique_ptr<BrevixProgram> BrevixProgram::start(const Desktop& desktop, const Shortcuts& shortcuts,
                                                    std::string& error, const std::string& rules) {
    std::unique_ptr<BrevixProgram> program(new BrevixProgram);
    const std::string home = desktop.make_folder("brevix-home");
    program->data_file_ = home + "/.brevix_data.json";
    nlohmann::ordered_json general = nlohmann::ordered_json::object();
    for (const auto& [shortcut, text] : shortcuts) general[shortcut] = text;
    general[kProbeShortcut] = kProbeText;
    nlohmann::ordered_json data;
    data["snippets"]["General"] = general;
    data["expansions"] = 0;
    {
        std::ofstream out(program->data_file_, std::ios::binary);
        out << data.dump(2, ' ', true);
        if (!out) {
            error = "cannot write " + program->data_file_;
            return nullptr;
        }
    }
    if (!rules.empty()) {
        std::ofstream out(home + "/.brevix_rules", std::ios::binary);
        out << rules;
    }
    const XvfbSession& session = desktop.session();
    program->accessibility_ = AccessibilityBus::start(home + "/buses", session.display(), error);
    if (!program->accessibility_) return nullptr;
    std::vector<std::string> environment{"HOME=" + home, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
    for (const std::string& entry : program->accessibility_->environment()) environment.push_back(entry);
    program->process_ = session.launch({BREVIX_PROGRAM}, environment);
    const std::string window = program->process_ ? session.find_window("Brevix", 30s) : std::string();
    if (window.empty()) {
        error = "the Brevix window did not appear";
        return nullptr;
    }
    program->desktop_ = &desktop;
    program->window_ = window;
    const std::optional<ControlBox> toggle = program->accessibility_->find("Expansion switch", 30s);
    if (!toggle || !desktop.activate(window) ||
        !session.click_at(toggle->x + toggle->width / 2, toggle->y + toggle->height / 2)) {
        error = "cannot click the Brevix switch";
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

BrevixProgram::~BrevixProgram() = default;

std::int64_t BrevixProgram::count() const {
    std::ifstream in(data_file_, std::ios::binary);
    const auto data = nlohmann::json::parse(in, nullptr, false);
    if (data.is_discarded() || !data.contains("expansions") || !data["expansions"].is_number_integer())
        return -1;
    return data["expansions"].get<std::int64_t>();
}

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
        if (desktop_->activate(box)) desktop_->session().key({"Return"});
    }
    return static_cast<int>(boxes.size());
}

bool BrevixProgram::wait_for_count(std::int64_t count, std::chrono::milliseconds timeout) const {
    return wait_until([&] { return this->count() >= count; }, timeout);
}

}  // namespace brevix::e2e
