/*
 * Stands in for the real service by keeping registrations, insertions and reports in memory.
 * Starting, stopping, registering, removing and inserting each write an entry to the call log,
 * which the test may share, and pass it to the observer. The simulate calls play the user: they
 * look up what was registered or set and run its callbacks before they return.
 */
#include "fake_abbreviation_service.h"

#include <thread>
#include <utility>

#include "abbreviation/utf8.h"

namespace brevix {

FakeAbbreviationService::FakeAbbreviationService() : log_(std::make_shared<CallLog>()) {}

FakeAbbreviationService::FakeAbbreviationService(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

// The entry is in the log before the observer runs, so an observer that reads the log finds it
// there as the last one.
void FakeAbbreviationService::log(std::string entry) {
    log_->push_back(entry);
    if (observer_) observer_(entry);
}

Result<> FakeAbbreviationService::start() {
    ++start_count_;
    log("start");
    // A failing start has already been counted and logged, and leaves `watching_` as it was.
    if (!start_failure_.empty()) return fail(start_failure_);
    watching_ = true;
    return {};
}

void FakeAbbreviationService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                    Report on_expanded) {
    // Logged before the shortcut is moved away, so the observer does not see the new registration
    // yet.
    log("register " + utf8_of(shortcut));
    registrations_.push_back({std::move(shortcut), std::move(text), std::move(on_expanded), {}});
}

void FakeAbbreviationService::register_asking(std::u32string shortcut, Ask ask) {
    log("register " + utf8_of(shortcut));
    registrations_.push_back({std::move(shortcut), {}, {}, std::move(ask)});
}

Result<> FakeAbbreviationService::insert(Insertion insertion) {
    log("insert " + utf8_of(insertion.text));
    // Stored before `on_done` runs, so the callback already finds it among the insertions.
    insertions_.push_back(insertion);
    if (insertion.on_done) insertion.on_done();
    return {};
}

void FakeAbbreviationService::set_undo(bool on, Report on_undone) {
    undo_on_ = on;
    on_undone_ = std::move(on_undone);
}

bool FakeAbbreviationService::simulate_undo() {
    if (!undo_on_) return false;
    // Undo stays on afterwards, so a second call reports again.
    if (on_undone_) on_undone_();
    return true;
}

void FakeAbbreviationService::remove_abbreviation(const std::u32string& shortcut) {
    log("remove " + utf8_of(shortcut));
    std::erase_if(registrations_, [&](const Registration& r) { return r.shortcut == shortcut; });
}

void FakeAbbreviationService::remove_all() {
    ++remove_all_count_;
    // Cleared before logging, unlike in remove_abbreviation: an observer told of "remove_all"
    // finds the list empty.
    registrations_.clear();
    log("remove_all");
}

void FakeAbbreviationService::stop() {
    registrations_.clear();
    watching_ = false;
    log("stop");
}

void FakeAbbreviationService::set_problem_report(Problem report) {
    problem_report_ = std::move(report);
}

void FakeAbbreviationService::fail_start_with(std::string reason) {
    start_failure_ = std::move(reason);
}

void FakeAbbreviationService::on_call(std::function<void(const std::string&)> observer) {
    observer_ = std::move(observer);
}

std::optional<std::u32string> FakeAbbreviationService::simulate_expansion(const std::u32string& shortcut,
                                                                          ReportThread thread) {
    for (const auto& registration : registrations_) {
        if (registration.shortcut != shortcut) continue;
        if (registration.ask) {
            const std::string bytes = utf8_of(shortcut);
            // The added one is the ending space, a single byte in UTF-8: "né" gives 3 characters
            // and 4 bytes.
            registration.ask(TypedWord{shortcut.size() + 1, bytes.size() + 1, shortcut + U" "});
            return std::u32string();
        }
        std::u32string text = registration.text ? registration.text() : std::u32string();
        if (registration.on_expanded) {
            if (thread == ReportThread::kOwnThread) {
                std::thread(registration.on_expanded).join();
            } else {
                registration.on_expanded();
            }
        }
        return text;
    }
    return std::nullopt;
}

void FakeAbbreviationService::simulate_problem(const std::string& description) {
    if (problem_report_) problem_report_(description);
}

}  // namespace brevix
