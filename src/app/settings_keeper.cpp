/*
 * Loads the settings once and funnels each later edit through change(), which writes the file
 * before it replaces the held copy, so the category methods edit a copy and a failed save alters
 * nothing in memory.
 */
#include "app/settings_keeper.h"

#include <utility>

namespace brevix {

SettingsKeeper::SettingsKeeper(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {
    ParsedSettings loaded = load_settings(path_);
    settings_ = std::move(loaded.settings);
    load_warning_ = std::move(loaded.warning);
}

Result<> SettingsKeeper::change(const Settings& settings) {
    // Equal settings count as success without touching the file or emitting changed().
    if (settings == settings_) return {};
    if (Result<> saved = save_settings(settings, path_); !saved) return saved;
    settings_ = settings;
    emit changed();
    return {};
}

Result<> SettingsKeeper::switch_category(const QString& category, bool on) {
    Settings changed = settings_;
    // Removing before appending keeps a name listed once, however often it is switched off.
    changed.switched_off.removeAll(category);
    if (!on) changed.switched_off << category;
    return change(changed);
}

void SettingsKeeper::follow_rename(const QString& from, const QString& to) {
    const qsizetype at = settings_.switched_off.indexOf(from);
    if (at < 0) return;
    Settings changed = settings_;
    changed.switched_off[at] = to;
    (void)change(changed);
}

void SettingsKeeper::forget_category(const QString& category) {
    if (!settings_.switched_off.contains(category)) return;
    Settings changed = settings_;
    changed.switched_off.removeAll(category);
    (void)change(changed);
}

EndingKeySet ending_key_set(const EndingKeys& keys) {
    return {keys.space, keys.tab, keys.enter, keys.punctuation};
}

}  // namespace brevix
