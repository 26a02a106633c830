#include "fake_abbreviation_service.h"

#include <thread>
#include <utility>

namespace brevix {

bool FakeAbbreviationService::start(std::string& error) {
    ++start_count_;
    if (start_failure_.empty()) return true;
    error = start_failure_;
    return false;
}

void FakeAbbreviationService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                    Report on_expanded) {
    registrations_.push_back({std::move(shortcut), std::move(text), std::move(on_expanded)});
}

void FakeAbbreviationService::remove_all() {
    ++remove_all_count_;
    registrations_.clear();
}

void FakeAbbreviationService::set_problem_report(Problem report) {
    problem_report_ = std::move(report);
}

void FakeAbbreviationService::fail_start_with(std::string reason) {
    start_failure_ = std::move(reason);
}

std::optional<std::u32string> FakeAbbreviationService::simulate_expansion(const std::u32string& shortcut,
                                                                          ReportThread thread) {
    for (const auto& registration : registrations_) {
        if (registration.shortcut != shortcut) continue;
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
