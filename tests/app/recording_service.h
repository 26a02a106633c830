/*
 * Appends every call to a list owned by the test, in the order the calls arrive, so that a test
 * can check their sequence as plain strings. Starting succeeds without doing anything else.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "abbreviation/service.h"

namespace brevix::testing {

// Records what the window asks of the abbreviation service; `calls` outlives the window that owns it.
class RecordingService final : public AbbreviationService {
public:
    explicit RecordingService(std::vector<std::string>& calls, std::function<void()> on_remove_all = {})
        : calls_(calls), on_remove_all_(std::move(on_remove_all)) {}

    bool start(std::string&) override {
        calls_.push_back("start");
        return true;
    }
    void register_abbreviation(std::u32string shortcut, Replacement, Report) override {
        std::string utf8;
        for (char32_t c : shortcut) utf8 += static_cast<char>(c < 0x80 ? c : '?');
        calls_.push_back("register " + utf8);
    }
    void remove_all() override {
        calls_.push_back("remove_all");
        // The hook runs after the call is recorded, so it finds "remove_all" already in the list.
        if (on_remove_all_) on_remove_all_();
    }

private:
    std::vector<std::string>& calls_;
    std::function<void()> on_remove_all_;
};

}  // namespace brevix::testing
