#include "fake_abbreviation_service.h"

#include <thread>
#include <utility>

namespace brevix {

namespace {

std::string to_utf8(const std::u32string& text) {
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

}  // namespace

FakeAbbreviationService::FakeAbbreviationService() : log_(std::make_shared<CallLog>()) {}

FakeAbbreviationService::FakeAbbreviationService(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}

void FakeAbbreviationService::log(std::string entry) {
    log_->push_back(entry);
    if (observer_) observer_(entry);
}

bool FakeAbbreviationService::start(std::string& error) {
    ++start_count_;
    log("start");
    if (start_failure_.empty()) {
        watching_ = true;
        return true;
    }
    error = start_failure_;
    return false;
}

void FakeAbbreviationService::register_abbreviation(std::u32string shortcut, Replacement text,
                                                    Report on_expanded) {
    log("register " + to_utf8(shortcut));
    registrations_.push_back({std::move(shortcut), std::move(text), std::move(on_expanded)});
}

void FakeAbbreviationService::remove_all() {
    ++remove_all_count_;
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
