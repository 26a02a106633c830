#include "app/import_export_flow.h"

#include <optional>
#include <utility>

#include "app/import_task.h"
#include "app/off_ui_thread.h"
#include "app/shortcut_registrar.h"
#include "app/user_messages.h"
#include "store/backup_file.h"
#include "store/file_access.h"
#include "store/snippet_store.h"
#include "ui/dialogs.h"
#include "ui/import_preview.h"

namespace brevix {

namespace {

const QString kTitle = QStringLiteral("Brevix");

}  // namespace

ImportExportFlow::ImportExportFlow(QWidget& window, Dialogs& dialogs, SnippetStore& store,
                                   const ShortcutRegistrar& registrar)
    : window_(window), dialogs_(dialogs), store_(store), registrar_(registrar) {}

void ImportExportFlow::export_snippets() {
    const QString path =
        dialogs_.save_file(&window_, QStringLiteral("Export Shortcuts"), export_file_filter(),
                           QStringLiteral("brevix_backup.json"), QStringLiteral("json"));
    if (path.isEmpty()) return;
    // A backup lacks the data file's wrapper and count: written over the data file, it would read
    // back at the next start as no shortcuts at all.
    if (is_same_file(path, store_.path())) {
        dialogs_.error(&window_, kTitle, export_over_data_file_text(path));
        return;
    }
    const CategoryMap& snippets = store_.snippets();
    const std::optional<QByteArray> csv = csv_export_bytes(path, snippets);
    if (const Result<> written = write_file_atomically(path, csv ? *csv : backup_file_bytes(snippets));
        !written) {
        dialogs_.error(&window_, kTitle, export_failed_text(written.error()));
        return;
    }
    dialogs_.information(&window_, kTitle, QStringLiteral("Shortcuts exported to:\n%1").arg(path));
}

void ImportExportFlow::import_snippets() {
    const QString title = QStringLiteral("Import Shortcuts");
    const QString folder_entry = import_folder_entry();
    const QString path = folder_entry.isEmpty() ? dialogs_.open_file(&window_, title, import_file_filter())
                                                : dialogs_.open_file_or_folder(
                                                      &window_, title, import_file_filter(), folder_entry);
    if (path.isEmpty()) return;
    // Telling another expander's file from a backup, and parsing it, may take a while.
    std::optional<Result<OtherExpanderFile>> other;
    if (!run_off_ui_thread([&other, &path] { other = read_other_expander(path); })) return;
    if (other) {
        import_other_expander(path, std::move(*other));
        return;
    }
    // Read, merged and saved on a worker thread, so a large file neither freezes the window nor blocks
    // Cancel; the progress stays until the imported shortcuts are registered too.
    const ImportOutcome outcome = import_backup_in_background(
        path, store_, *make_qt_import_progress(&window_), [this] { return registrar_.idle(); });
    if (outcome.kind == ImportOutcome::Kind::kCancelled) return;  // nothing changed
    if (outcome.kind != ImportOutcome::Kind::kImported) {
        dialogs_.error(&window_, kTitle, import_failed_text(outcome));
        return;
    }
    dialogs_.information(&window_, kTitle, QStringLiteral("Shortcuts imported successfully!"));
}

void ImportExportFlow::import_other_expander(const QString& path, Result<OtherExpanderFile> read) {
    if (!read) {
        dialogs_.error(&window_, kTitle, other_expander_failed_text(read.error()));
        return;
    }
    ImportPreview preview = make_import_preview(store_.snippets(), std::move(read->categories));
    preview.source = path;
    preview.kind_name = read->kind_name;
    preview.untypable = std::move(read->untypable);
    preview.not_carried_over = std::move(read->not_carried_over);
    const std::optional<std::vector<ClashChoice>> choices = dialogs_.preview_import(&window_, preview);
    if (!choices) return;
    // One transaction: saved, then applied and registered, or nothing at all.
    if (const StoreResult result =
            store_.import_categories(resolve_import(store_.snippets(), preview, *choices));
        !result) {
        dialogs_.error(
            &window_, kTitle,
            not_saved_text(QStringLiteral("The shortcuts could not be imported:"), result.error()));
        return;
    }
    dialogs_.information(&window_, kTitle, QStringLiteral("Shortcuts imported successfully!"));
}

}  // namespace brevix
