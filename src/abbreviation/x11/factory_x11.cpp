#include "abbreviation/service.h"

namespace brevix {

namespace {

// Stands in until the X11 backend lands: switching on fails with a clear reason.
class UnavailableService final : public AbbreviationService {
public:
    bool start(std::string& error) override {
        error = "System-wide expansion is not available in this build.";
        return false;
    }
    void register_abbreviation(std::u32string, Replacement, Report) override {}
    void remove_all() override {}
};

}  // namespace

std::unique_ptr<AbbreviationService> make_abbreviation_service() {
    return std::make_unique<UnavailableService>();
}

}  // namespace brevix
