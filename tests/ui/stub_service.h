/*
 * An AbbreviationService double whose start() succeeds at once and whose state is public for tests
 * to read.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "abbreviation/service.h"

namespace brevix::testing {

// Records what the window registers; never touches the keyboard.
class StubService final : public AbbreviationService {
public:
    bool start(std::string&) override { return true; }
    void register_abbreviation(std::u32string shortcut, Replacement, Report) override {
        registered.push_back(std::move(shortcut));
    }
    void remove_all() override {
        registered.clear();
        // Counted because an emptied list looks the same as one never filled.
        ++removals;
    }

    std::vector<std::u32string> registered;
    int removals = 0;
};

}  // namespace brevix::testing
