#pragma once
#include <QString>
#include <QStringList>
#include <memory>

#include "abbreviation/fake/fake_abbreviation_service.h"
#include "app/brevix_app.h"
#include "desktop/fake/fake_focus_return.h"
#include "desktop/fake/fake_global_hotkey.h"
#include "scripted_dialogs.h"

namespace brevix::testing {

// Starting at sign-in as a flag in memory; a failure can be scripted.
class FakeAutostart final : public Autostart {
public:
    bool enabled() const override { return on; }
    Result<> set_enabled(bool want) override {
        if (!refusal.empty()) return fail(refusal);
        on = want;
        return {};
    }
    bool on = false;
    std::string refusal;
};

// A window over `data_file` with the one fake service and scripted dialogs; the pointers stay valid
// while the window lives, the call log also after it is gone.
struct AppParts {
    std::unique_ptr<BrevixApp> app;
    FakeAbbreviationService* service = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    FakeAutostart* autostart = nullptr;
    FakeGlobalHotkey* hotkey = nullptr;
    FakeFocusReturn* focus = nullptr;
    std::shared_ptr<FakeAbbreviationService::CallLog> calls;
};

AppParts make_app(const QString& data_file, Clock clock = local_moment_now);

// The shortcuts registered with the service, in order.
QStringList registered(const FakeAbbreviationService& service);

}  // namespace brevix::testing
