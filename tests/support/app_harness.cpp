/*
 * Builds a BrevixApp on fakes and hands back the window together with plain pointers to those
 * fakes, so a test can script and inspect objects the window was given. registered() turns the
 * service's registrations into plain shortcut strings for comparing.
 */
#include "app_harness.h"

namespace brevix::testing {

AppParts make_app(const QString& data_file, Clock clock) {
    AppParts parts;
    auto service = std::make_unique<FakeAbbreviationService>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the moves below, which leave the local unique_ptrs empty.
    parts.service = service.get();
    parts.dialogs = dialogs.get();
    parts.calls = service->call_log();
    auto autostart = std::make_unique<FakeAutostart>();
    parts.autostart = autostart.get();
    auto hotkey = std::make_unique<FakeGlobalHotkey>();
    parts.hotkey = hotkey.get();
    auto focus = std::make_unique<FakeFocusReturn>();
    parts.focus = focus.get();
    parts.app = std::make_unique<BrevixApp>(
        data_file, BrevixAppDeps{std::move(service), std::move(dialogs), std::move(clock),
                                 std::move(autostart), std::move(hotkey), std::move(focus)});
    return parts;
}

QStringList registered(const FakeAbbreviationService& service) {
    QStringList keys;
    for (const auto& r : service.registrations()) keys << QString::fromStdU32String(r.shortcut);
    return keys;
}

}  // namespace brevix::testing
