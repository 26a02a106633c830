/*
 * Starts a program in a session with a home folder of its own, so that its data file begins with
 * the JSON the caller gives. The data file and accessibility bus come before the launch, and a
 * failed step returns null. Later clicks find a control by name through that bus.
 */
#include "launched_program.h"

#include <cstdlib>

#include <fstream>

namespace brevix::e2e {

std::unique_ptr<LaunchedProgram> LaunchedProgram::start(const XvfbSession& session,
                                                        const std::string& program,
                                                        const std::string& data_json, std::string& error) {
    std::unique_ptr<LaunchedProgram> launched(new LaunchedProgram(session));
    // mkdtemp replaces the six X's in place, so the paths below must be built after it succeeds.
    std::string home = session.directory() + "/home-XXXXXX";
    if (!mkdtemp(home.data())) {
        error = "cannot make a home folder in " + session.directory();
        return nullptr;
    }
    launched->home_ = home;
    launched->data_file_ = home + "/.brevix_data.json";
    {
        // The inner scope closes the stream, flushing the JSON to disk before the program starts.
        std::ofstream out(launched->data_file_, std::ios::binary);
        out << data_json;
        if (!out) {
            error = "cannot write " + launched->data_file_;
            return nullptr;
        }
    }
    launched->accessibility_ = AccessibilityBus::start(home + "/buses", session.display(), error);
    if (!launched->accessibility_) return nullptr;
    std::vector<std::string> environment{"HOME=" + home, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"};
    // The program needs the bus's variables at launch, so the bus has to be started first.
    for (const std::string& entry : launched->accessibility_->environment()) environment.push_back(entry);
    launched->process_ = session.launch({program}, environment);
    if (!launched->process_) {
        error = program + " did not start";
        return nullptr;
    }
    launched->window_ = session.find_window("Brevix", 20s);
    if (launched->window_.empty()) {
        error = "the Brevix window did not appear";
        return nullptr;
    }
    return launched;
}

bool LaunchedProgram::click_switch() const {
    return click_control("Expansion switch");
}

bool LaunchedProgram::click_control(const std::string& name) const {
    const std::optional<ControlBox> box = accessibility_->find(name, 20s);
    // Clicks the middle of the box: x 100 and width 40 give 120.
    return box && session_.click_at(box->x + box->width / 2, box->y + box->height / 2);
}

}  // namespace brevix::e2e
