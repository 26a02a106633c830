#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abbreviation/service.h"

namespace brevix {

// A stand-in for the system-wide service in tests: it watches no keyboard, records what it is told and
// performs an expansion only when asked. Use it from one thread (the one that plays the UI thread);
// only the report of `simulate_expansion` may run on a thread of its own.
class FakeAbbreviationService final : public AbbreviationService {
public:
    struct Registration {
        std::u32string shortcut;
        Replacement text;
        Report on_expanded;
        Ask ask;  // set for a registration that asks first
    };
    enum class ReportThread { kCaller, kOwnThread };
    // Every call in order: "start", "stop", "remove_all", "register <shortcut in UTF-8>",
    // "remove <shortcut in UTF-8>".
    using CallLog = std::vector<std::string>;

    FakeAbbreviationService();
    // Logs into `log`, which may outlive the service (the window that owns it is destroyed by quitting).
    explicit FakeAbbreviationService(std::shared_ptr<CallLog> log);

    Result<> start() override;
    void register_abbreviation(std::u32string shortcut, Replacement text, Report on_expanded) override;
    void register_asking(std::u32string shortcut, Ask ask) override;
    void remove_abbreviation(const std::u32string& shortcut) override;
    void remove_all() override;
    // Keeps the insertion and reports it done at once; "insert <text in UTF-8>" in the log.
    Result<> insert(Insertion insertion) override;
    void set_undo(bool on, Report on_undone) override;
    void set_ending_keys(EndingKeySet keys) override { ending_keys_ = keys; }
    const EndingKeySet& ending_keys() const { return ending_keys_; }
    void stop() override;
    void set_problem_report(Problem report) override;

    // Makes every later `start` fail with `reason` (an empty reason makes it succeed again).
    void fail_start_with(std::string reason);
    // Called after each call has been logged, with its log entry; lets a test note the state around it.
    void on_call(std::function<void(const std::string&)> observer);

    const CallLog& calls() const { return *log_; }
    std::shared_ptr<CallLog> call_log() const { return log_; }
    // The registrations since the last `remove_all` or `stop`, in the order they were made, less those
    // removed one by one.
    const std::vector<Registration>& registrations() const { return registrations_; }
    // Whether the keyboard is watched: between a successful `start` and `stop`.
    bool watching() const { return watching_; }
    int start_count() const { return start_count_; }
    int remove_all_count() const { return remove_all_count_; }

    // Acts as if the user had typed `shortcut` and a word ending: the first registration holding it wins;
    // its replacement is evaluated and returned, and its report called once, either here or on a new
    // std::thread that has finished before this returns. A registration that asks is handed the
    // typed word (with a space as its ending key) and gives an empty text. Returns nothing (and reports
    // nothing) when no registration holds the shortcut.
    std::optional<std::u32string> simulate_expansion(const std::u32string& shortcut,
                                                     ReportThread thread = ReportThread::kCaller);
    // What `insert` was given, oldest first.
    const std::vector<Insertion>& insertions() const { return insertions_; }
    bool undo_on() const { return undo_on_; }
    // Acts as if the user had pressed Backspace right after an expansion: the undo report is called
    // when undo is on. Returns whether it was.
    bool simulate_undo();
    // Hands `description` to the problem report, if one was set.
    void simulate_problem(const std::string& description);

private:
    void log(std::string entry);

    std::shared_ptr<CallLog> log_;
    std::function<void(const std::string&)> observer_;
    std::vector<Registration> registrations_;
    std::vector<Insertion> insertions_;
    Report on_undone_;
    bool undo_on_ = false;
    EndingKeySet ending_keys_;
    std::string start_failure_;
    Problem problem_report_;
    bool watching_ = false;
    int start_count_ = 0;
    int remove_all_count_ = 0;
};

}  // namespace brevix
