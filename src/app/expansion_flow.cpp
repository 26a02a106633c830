#include "app/expansion_flow.h"

#include <QMetaObject>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "abbreviation/service.h"
#include "app/insertion_flow.h"
#include "app/settings_keeper.h"
#include "app/shortcut_registrar.h"
#include "app/user_messages.h"
#include "expansion/fill_in.h"
#include "store/snippet_store.h"
#include "ui/dialogs.h"
#include "ui/passive_warning.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");
// Each shortcut registered again on its own is looked for in every category: beyond this many, one
// registration of everything in slices holds the window less.
constexpr std::size_t kMostRegisteredAlone = 16;

}  // namespace

ExpansionFlow::ExpansionFlow(QWidget& window, AbbreviationService& service, Dialogs& dialogs,
                             SnippetStore& store, const SettingsKeeper& settings, InsertionFlow& insertions,
                             std::function<Moment()> clock, std::function<void()> show_switch)
    : QObject(&window),
      window_(window),
      service_(service),
      dialogs_(dialogs),
      store_(store),
      settings_(settings),
      insertions_(insertions),
      clock_(std::move(clock)),
      show_switch_(std::move(show_switch)),
      registrar_(
          new ShortcutRegistrar([this](const QString& category, const QString& shortcut,
                                       const QString& text) { register_one(category, shortcut, text); },
                                this)) {
    connect(&store_, &SnippetStore::shortcuts_changed, this, &ExpansionFlow::follow_change);
    connect(&store_, &SnippetStore::count_changed, this, [this] { count_save_failure_shown_ = false; });
    // Counts are saved a moment later, in bursts: a failure is told when the save comes back.
    connect(&store_, &SnippetStore::count_not_saved, this,
            [this](const QString& reason) { tell_count_not_saved(reason.toStdString()); });
}

void ExpansionFlow::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void ExpansionFlow::register_one(const QString& category, const QString& shortcut, const QString& text) {
    if (settings_.settings().switched_off.contains(category)) return;
    if (!fill_in_labels(text.toStdU32String()).empty()) {
        service_.register_asking(shortcut.toStdU32String(), [this, shortcut, text](TypedWord typed) {
            post([this, shortcut, text, typed = std::move(typed)] {
                insertions_.ask_fill_in(shortcut, text, typed);
            });
        });
        return;
    }
    // Variables are filled in when the shortcut fires, so a "(date)" registered yesterday still types
    // today's date. The text stays shared with the store's until then: a copy for each of hundreds of
    // thousands of shortcuts would take more memory than the store.
    service_.register_abbreviation(
        shortcut.toStdU32String(), [this, text] { return expand_variables(text.toStdU32String(), clock_()); },
        [this] { post([this] { count_expansion(); }); });
}

void ExpansionFlow::toggle() {
    if (active_) {
        active_ = false;
        show_switch_();
        // Off means the keyboard is no longer watched at all, not only that nothing is registered.
        registrar_->stop();
        service_.stop();
    } else {
        active_ = true;
        show_switch_();
        start();
    }
}

void ExpansionFlow::start() {
    if (Result<> started = service_.start(); !started) {
        // Staying "on" while nothing can expand would report a failure as success.
        active_ = false;
        show_switch_();
        dialogs_.warning(&window_, kTitle, switch_on_failed_text(started.error()));
        return;
    }
    // Problems come while the user types in another program.
    service_.set_problem_report([this](const std::string& problem) {
        post(
            [this, text = QString::fromStdString(problem)] { show_passive_warning(&window_, kTitle, text); });
    });
    service_.remove_all();
    registrar_->start(store_.snippets());
}

void ExpansionFlow::restart() {
    // An import that ends while quitting is applied, but must not start the stopped service again.
    if (!active_ || quitting_) return;
    service_.remove_all();
    start();
}

void ExpansionFlow::follow_change(const ShortcutChange& change) {
    if (!active_ || quitting_) return;
    // While the registrar is under way its place in the map moved with the change.
    if (change.whole || !registrar_->idle() || change.shortcuts.size() > kMostRegisteredAlone) {
        restart();
        return;
    }
    register_again(change.shortcuts);
}

void ExpansionFlow::register_again(const std::vector<QString>& shortcuts) {
    std::vector<QString> missing;
    for (const QString& shortcut : shortcuts) {
        service_.remove_abbreviation(shortcut.toStdU32String());
        if (std::find(missing.begin(), missing.end(), shortcut) == missing.end()) missing.push_back(shortcut);
    }
    const QStringList& off = settings_.settings().switched_off;
    for (const auto& [name, category] : store_.snippets()) {
        if (missing.empty()) return;
        if (off.contains(name)) continue;
        for (auto it = missing.begin(); it != missing.end();) {
            if (const QString* text = category.find(*it)) {
                register_one(name, *it, *text);
                it = missing.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void ExpansionFlow::quit() {
    registrar_->stop();
    service_.stop();
    quitting_ = true;
}

void ExpansionFlow::count_expansion() {
    store_.count_expansion();
}

void ExpansionFlow::take_back_expansion() {
    store_.take_back_expansion();
}

void ExpansionFlow::tell_count_not_saved(const std::string& error) {
    // A burst of expansions gets one box until a save succeeds again, rather than a stack of them.
    if (count_save_failure_shown_) return;
    count_save_failure_shown_ = true;
    dialogs_.error(&window_, kTitle, count_not_saved_text(error));
}

}  // namespace brevix
