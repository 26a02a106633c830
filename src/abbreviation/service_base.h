#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "matcher.h"
#include "service.h"

namespace brevix {

// What every backend shares: the matcher that holds the registrations, and the problem report.
// Problems met before a report is set (say while starting) are kept and handed to it when it is.
class ServiceBase : public AbbreviationService {
public:
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void register_asking(std::u32string shortcut, Ask ask) override;
    void remove_abbreviation(const std::u32string& shortcut) override;
    void remove_all() override;
    void set_problem_report(Problem report) override;
    void set_ending_keys(EndingKeySet keys) override { matcher_.set_ending_keys(keys); }

protected:
    void report_problem(const std::string& description);

    Matcher matcher_;

private:
    std::mutex problem_mutex_;
    Problem problem_report_;
    std::vector<std::string> unreported_;
};

}  // namespace brevix
