#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "expansion/variables.h"

class QWidget;

namespace brevix {

class AbbreviationService;
class Dialogs;
class InsertionFlow;
class SettingsKeeper;
class ShortcutRegistrar;
class SnippetStore;
struct ShortcutChange;

// What the switch means for the service: on, the keyboard is watched and each shortcut of a category
// that is switched on is handed to it (a text with fields asks first); off, nothing is watched. Each
// expansion is counted in the store and one taken back is uncounted; a count that cannot be saved is
// told once, until a save succeeds again.
class ExpansionFlow final : public QObject {
public:
    // `show_switch` redraws the switch after the state changed.
    ExpansionFlow(QWidget& window, AbbreviationService& service, Dialogs& dialogs, SnippetStore& store,
                  const SettingsKeeper& settings, InsertionFlow& insertions, std::function<Moment()> clock,
                  std::function<void()> show_switch);

    bool active() const { return active_; }
    void toggle();
    // Starts the service and registers every shortcut; on failure the switch goes off and a box says why.
    void start();
    // Registers every shortcut again, while the switch is on.
    void restart();
    // Brevix quits: nothing is registered or started again.
    void quit();
    void count_expansion();
    // The user's Backspace took the last expansion back.
    void take_back_expansion();
    const ShortcutRegistrar& registrar() const { return *registrar_; }

private:
    // Follows a change of the store's shortcuts: those it touched are registered again on their own
    // when they are few and everything is registered already; otherwise all of them, in slices.
    void follow_change(const ShortcutChange& change);
    // Takes `shortcuts` away from the service and registers each again from the first switched-on
    // category that holds it, the one whose text a registration in map order gives it.
    void register_again(const std::vector<QString>& shortcuts);
    // Hands one shortcut to the service: nothing for a switched-off category, a question for a text
    // with fields.
    void register_one(const QString& category, const QString& shortcut, const QString& text);
    // Runs `work` on the UI thread as soon as the event loop is free; safe from any thread.
    void post(std::function<void()> work);
    // A count that could not be saved, told once until a save succeeds again.
    void tell_count_not_saved(const std::string& error);

    QWidget& window_;
    AbbreviationService& service_;
    Dialogs& dialogs_;
    SnippetStore& store_;
    const SettingsKeeper& settings_;
    InsertionFlow& insertions_;
    // Read by the service's thread as each shortcut fires: set once, never changed.
    const std::function<Moment()> clock_;
    std::function<void()> show_switch_;
    ShortcutRegistrar* registrar_;
    bool active_ = false;
    bool quitting_ = false;
    bool count_save_failure_shown_ = false;
};

}  // namespace brevix
