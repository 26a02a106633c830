/*
 * Tells the user what happens to the data file and keeps the selected category valid. While the
 * program runs, the store's signals lead here, and each answer goes through post(), so a box or a
 * change of selection starts from the event loop and not inside the store's own signal. The
 * warning and the offer made at the start run directly in their caller, and may hold the store's
 * saving or merge copies into it.
 */
#include "app/data_file_flow.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QWidget>
#include <utility>

#include "app/settings_keeper.h"
#include "app/sync_messages.h"
#include "app/user_messages.h"
#include "store/data_file.h"
#include "store/file_access.h"
#include "store/snippet_store.h"
#include "store/sync_conflicts.h"
#include "ui/dialogs.h"
#include "ui/selection.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");

}  // namespace

// The window is the parent and deletes this object; the rest is held by reference and must outlive
// it.
DataFileFlow::DataFileFlow(QWidget& window, Dialogs& dialogs, SnippetStore& store, Selection& selection,
                           const SettingsKeeper& settings)
    : QObject(&window),
      window_(window),
      dialogs_(dialogs),
      store_(store),
      selection_(selection),
      settings_(settings) {}

// Queued even when called on the same thread; work still waiting when this object is destroyed
// never runs.
void DataFileFlow::post(std::function<void()> work) {
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void DataFileFlow::follow() {
    // A reload may come within a rename, whose own signals move the selection first.
    connect(&store_, &SnippetStore::reloaded_from_disk, this, [this] { post([this] { follow_reload(); }); });
    connect(&store_, &SnippetStore::conflicts_merged, this, [this](std::size_t conflicts) {
        post([this, conflicts] { dialogs_.information(&window_, kTitle, conflicts_merged_text(conflicts)); });
    });
    connect(&store_, &SnippetStore::data_file_restored, this, [this] {
        post([this] { dialogs_.warning(&window_, kTitle, data_file_restored_text(store_.path())); });
    });
    // The report is copied into the queued work, since the reference may not outlast the signal.
    connect(&store_, &SnippetStore::data_file_unreadable, this, [this](const LoadedData& report) {
        post([this, report] {
            dialogs_.warning(&window_, kTitle, changed_file_unreadable_text(report, store_.path()));
        });
    });
    // Last, so that no change is reported before the connections stand.
    store_.watch_data_file();
}

void DataFileFlow::follow_reload() {
    const CategoryMap& snippets = store_.snippets();
    if (snippets.contains(selection_.current_category())) return;
    // The general category also serves an empty map, where begin() has no element to give.
    const QString fallback =
        snippets.contains(kGeneralCategory) || snippets.empty() ? kGeneralCategory : snippets.begin()->first;
    selection_.set_current_category(fallback);
}

void DataFileFlow::warn_unreadable_data() {
    // The flag is set before the first box, so a call made while one is open returns too.
    if (std::exchange(unreadable_told_, true)) return;
    if (!settings_.load_warning().isEmpty()) dialogs_.warning(&window_, kTitle, settings_.load_warning());
    const LoadedData& report = store_.load_report();
    if (const QString dropped = load_warning_text(report, store_.path()); !dropped.isEmpty())
        dialogs_.warning(&window_, kTitle, dropped);
    if (!report.unreadable) return;
    const QString text = unreadable_data_text(report, store_.path());
    if (!report.unreadable_copy.isEmpty()) {
        dialogs_.warning(&window_, kTitle, text);
        return;
    }
    // No copy could be made, so the first save would destroy whatever the file still holds.
    const int choice = dialogs_.choose(&window_, kTitle, text, unreadable_data_choices());
    // Any answer but the replacing one holds saving.
    store_.set_saving(choice == kReplaceUnreadableData ? SnippetStore::Saving::kOn
                                                       : SnippetStore::Saving::kHeld);
}

void DataFileFlow::offer_conflict_copies() {
    const QStringList copies = sync_conflict_copies(store_.path());
    if (copies.isEmpty()) return;
    if (dialogs_.choose(&window_, kTitle, conflict_copies_text(copies), conflict_copies_choices()) !=
        kMergeConflictCopies) {
        return;
    }
    int merged = 0;
    std::size_t conflicts = 0;
    QStringList unreadable;
    for (const QString& copy : copies) {
        const FileBytes bytes = read_regular_file(copy);
        // A failed read takes the form of a failed parse, so one check below covers both.
        const Result<ParsedData> parsed =
            bytes ? parse_data_file(*bytes) : Result<ParsedData>(fail(bytes.error()));
        if (!parsed) {
            unreadable << QStringLiteral("%1: %2").arg(QFileInfo(copy).fileName(),
                                                       QString::fromStdString(parsed.error()));
            continue;
        }
        const Result<std::size_t> result = store_.merge_other_copy(parsed->snippets, parsed->expansions);
        // Unlike an unreadable copy, which is only listed, a failed merge ends the loop without
        // the summary.
        if (!result) {
            dialogs_.error(
                &window_, kTitle,
                not_saved_text(
                    QStringLiteral("The copy %1 could not be merged:").arg(QFileInfo(copy).fileName()),
                    result.error()));
            return;
        }
        ++merged;
        conflicts += *result;
    }
    // With three copies, one unreadable and the others with 2 and 0 conflicts, merged is 2,
    // conflicts is 2 and unreadable holds one line.
    dialogs_.information(&window_, kTitle, conflict_copies_merged_text(merged, conflicts, unreadable));
}

}  // namespace brevix
