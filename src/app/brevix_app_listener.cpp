/*
 * Switches expansion on and off and keeps the service's registered abbreviations in step with the
 * snippet map. Starting registers the shortcuts of all categories, and a restart drops them and
 * registers the map afresh. Callbacks from the service go through post() before they open a dialog
 * or change the count.
 */
#include <QLabel>

#include "app/brevix_app.h"

namespace brevix {

void BrevixApp::toggle_active() {
    if (active) {
        active = false;
        _apply_switch_look();
        service_->remove_all();
    } else {
        // Set before the start, because _start_listener() puts it back to false when the service
        // fails.
        active = true;
        _apply_switch_look();
        _start_listener();
    }
}

void BrevixApp::_start_listener() {
    std::string error;
    if (!service_->start(error)) {
        // Staying "on" while nothing can expand would report a failure as success.
        active = false;
        _apply_switch_look();
        dialogs_->warning(
            this, QStringLiteral("Brevix"),
            QStringLiteral("Expansion could not be switched on:\n%1").arg(QString::fromStdString(error)));
        return;
    }
    service_->set_problem_report([this](const std::string& problem) {
        post([this, text = QString::fromStdString(problem)] {
            dialogs_->warning(this, QStringLiteral("Brevix"), text);
        });
    });
    service_->remove_all();
    for (const auto& [category_name, category] : snippets) {
        for (const auto& [shortcut, text] : category) {
            // Variables are filled in when the shortcut fires, so a "(date)" registered yesterday
            // still types today's date.
            service_->register_abbreviation(
                shortcut.toStdU32String(),
                [text = text.toStdU32String(), clock = clock_] { return expand_variables(text, clock()); },
                [this] { post([this] { _count_expansion(); }); });
        }
    }
}

// While expansion is off there is nothing to bring up to date: the next switch-on registers the
// map as it stands then.
void BrevixApp::_restart_listener() {
    if (!active) return;
    service_->remove_all();
    _start_listener();
}

void BrevixApp::_count_expansion() {
    expansion_count = counted_once_more(expansion_count);
    // The label changes only once the new count is saved.
    if (!_save(SaveCause::kExpansionCount)) return;
    use_count_lbl->setText(count_label_text(expansion_count));
}

}  // namespace brevix
