/*
 * Forwards registrations to the shared matcher and carries problem descriptions to whoever
 * listens. Until a report is set, descriptions gather in a bounded list guarded by the mutex;
 * setting one empties that list into it, and later problems go to it directly.
 */
#include "service_base.h"

#include <utility>

namespace brevix {

namespace {
constexpr std::size_t kMostUnreported = 8;
}  // namespace

void ServiceBase::register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) {
    matcher_.add(std::move(shortcut), std::move(text), std::move(on_expanded));
}

void ServiceBase::register_asking(std::u32string shortcut, Ask ask) {
    matcher_.add_asking(std::move(shortcut), std::move(ask));
}

void ServiceBase::remove_abbreviation(const std::u32string& shortcut) {
    matcher_.remove(shortcut);
}

void ServiceBase::remove_all() {
    matcher_.clear();
}

void ServiceBase::set_problem_report(Problem report) {
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(problem_mutex_);
        problem_report_ = report;
        // An empty report leaves the waiting descriptions where they are, for a later one.
        if (report) waiting.swap(unreported_);
    }
    for (const auto& description : waiting) report(description);
}

void ServiceBase::report_problem(const std::string& description) {
    Problem report;
    {
        std::lock_guard lock(problem_mutex_);
        report = problem_report_;
        if (!report) {
            // Enough to tell what went wrong before anyone listened, not a log.
            if (unreported_.size() < kMostUnreported) unreported_.push_back(description);
            return;
        }
    }
    // Called on a copy with the mutex released, so a report that sets another report does not
    // deadlock.
    report(description);
}

}  // namespace brevix
