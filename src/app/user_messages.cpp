/*
 * Builds the finished text of message boxes from reasons, paths and import outcomes. The functions
 * keep no state and do not call each other: what comes in as std::string is converted to QString
 * and set into fixed wording. Three of them branch: the import text on the outcome's kind, the
 * other-expander text on how the reason ends, and the unreadable-data text on whether a copy was
 * kept.
 */
#include "app/user_messages.h"

namespace brevix {

QString not_saved_text(const QString& heading, const std::string& error) {
    // One `arg` call fills both places, so a "%2" inside `heading` stays as it is instead of being
    // replaced by the error.
    return QStringLiteral(
               "%1\n%2\n\nNothing was changed: the window and the file still show what was saved "
               "before.")
        .arg(heading, QString::fromStdString(error));
}

QString count_not_saved_text(const std::string& error) {
    return QStringLiteral(
               "The count of expansions could not be saved:\n%1\n\nBrevix goes on counting and "
               "saves the whole count with the next change that succeeds.")
        .arg(QString::fromStdString(error));
}

QString switch_on_failed_text(const std::string& error) {
    return QStringLiteral("Expansion could not be switched on:\n%1").arg(QString::fromStdString(error));
}

QString other_expander_failed_text(const std::string& error) {
    QString why = QString::fromStdString(error);
    // The sentence is added only when the reason does not already end in it: "Bad header." becomes
    // "Bad header. Nothing was imported.", while a reason with that exact ending passes unchanged.
    if (!why.endsWith(QStringLiteral("Nothing was imported.")))
        why += QStringLiteral(" Nothing was imported.");
    return QStringLiteral("Failed to import:\n%1").arg(why);
}

QString import_failed_text(const ImportOutcome& outcome) {
    switch (outcome.kind) {
        case ImportOutcome::Kind::kCancelled:
        case ImportOutcome::Kind::kImported:
            return {};
        case ImportOutcome::Kind::kRefused:
            // Read as a backup it would merge categories named "snippets" and "expansions".
            if (outcome.read_kind == ParsedBackup::Kind::DataFile) {
                return QStringLiteral(
                    "Failed to import:\nThis file is a copy of Brevix's data file, not a backup made with "
                    "Export. Choose a file written by Export. Nothing was imported.");
            }
            return QStringLiteral("Failed to import:\n%1").arg(outcome.error);
        case ImportOutcome::Kind::kNotSaved:
            return QStringLiteral("Failed to import:\n%1\n\nNothing was imported.").arg(outcome.error);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {};
}

QString export_failed_text(const std::string& error) {
    return QStringLiteral("Failed to export:\n%1").arg(QString::fromStdString(error));
}

QString export_over_data_file_text(const QString& path) {
    return QStringLiteral(
               "Failed to export:\n%1 is Brevix's own data file. Choose another name for the backup.")
        .arg(path);
}

QString unreadable_data_text(const LoadedData& report, const QString& path) {
    const QString problem =
        QStringLiteral("Your data file could not be read:\n%1\n\n%2\n\n").arg(path, report.unreadable_reason);
    if (!report.unreadable_copy.isEmpty()) {
        // `arg` applies to the literal before `+` joins the parts, so a "%1" within the path or
        // reason in `problem` is not taken for a place to fill.
        return problem +
               QStringLiteral("Brevix started with no shortcuts. A copy of the file was kept at:\n%1")
                   .arg(report.unreadable_copy);
    }
    return problem + QStringLiteral(
                         "Brevix could not keep a copy of it, so saving a change would replace it "
                         "and whatever it still holds would be lost.\n\n"
                         "Keep the file: Brevix runs with no shortcuts and saves nothing until it "
                         "quits, so you can repair or move the file first.\n"
                         "Replace it: Brevix starts afresh and your changes are saved over it.");
}

QStringList unreadable_data_choices() {
    // The order must match `kReplaceUnreadableData`, which is 1, the index of "Replace It".
    return {QStringLiteral("Keep the File"), QStringLiteral("Replace It")};
}

}  // namespace brevix
