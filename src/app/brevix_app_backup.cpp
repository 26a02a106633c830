#include <QFileInfo>

#include "app/brevix_app.h"
#include "app/import_task.h"
#include "store/backup_file.h"

namespace brevix {

namespace {

const QString kJsonFilter = QStringLiteral("JSON files (*.json)");

bool is_same_file(const QString& a, const QString& b) {
    const QString canonical_a = QFileInfo(a).canonicalFilePath();
    return !canonical_a.isEmpty() && canonical_a == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void BrevixApp::export_snippets() {
    const QString path = dialogs_->save_file(this, QStringLiteral("Export Shortcuts"), kJsonFilter,
                                             QStringLiteral("brevix_backup.json"), QStringLiteral("json"));
    if (path.isEmpty()) return;
    // A backup lacks the data file's wrapper and count: written over the data file, it would read
    // back at the next start as no shortcuts at all.
    if (is_same_file(path, data_file_)) {
        dialogs_->error(this, QStringLiteral("Brevix"),
                        QStringLiteral("Failed to export:\n%1 is Brevix's own data file. Choose another name "
                                       "for the backup.")
                            .arg(path));
        return;
    }
    try {
        write_file_atomically(path, backup_file_bytes(snippets));
    } catch (const SaveError& e) {
        dialogs_->error(this, QStringLiteral("Brevix"),
                        QStringLiteral("Failed to export:\n%1").arg(QString::fromStdString(e.what())));
        return;
    }
    dialogs_->information(this, QStringLiteral("Brevix"),
                          QStringLiteral("Shortcuts exported to:\n%1").arg(path));
}

void BrevixApp::import_snippets() {
    const QString path = dialogs_->open_file(this, QStringLiteral("Import Shortcuts"), kJsonFilter);
    if (path.isEmpty()) return;
    // Read on a worker thread, so a large file neither freezes the window nor blocks Cancel.
    const std::optional<ParsedBackup> read =
        read_backup_file_in_background(path, *make_qt_import_progress(this));
    if (!read) return;  // cancelled: nothing changed
    const ParsedBackup& parsed = *read;
    switch (parsed.kind) {
        case ParsedBackup::Kind::Invalid:
            dialogs_->error(this, QStringLiteral("Brevix"),
                            QStringLiteral("Failed to import:\n%1").arg(parsed.error));
            return;
        case ParsedBackup::Kind::DataFile:
            // Read as a backup it would merge categories named "snippets" and "expansions".
            dialogs_->error(
                this, QStringLiteral("Brevix"),
                QStringLiteral("Failed to import:\nThis file is a copy of Brevix's data file, not a "
                               "backup made with Export. Choose a file written by Export. Nothing "
                               "was imported."));
            return;
        case ParsedBackup::Kind::Backup:
            break;
    }
    merge_backup(snippets, parsed.categories);
    if (!_save(SaveCause::kImport)) return;
    _refresh_categories();
    _refresh_list();
    _restart_listener();
    dialogs_->information(this, QStringLiteral("Brevix"), QStringLiteral("Shortcuts imported successfully!"));
}

}  // namespace brevix
