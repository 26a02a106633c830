/*
 * Builds the message texts for a data file changed, deleted or copied by other programs. The
 * functions only return strings and share two helpers, one for bulleted lists and one for the
 * sentence about texts set aside; showing a box and acting on the answer is up to the caller.
 */
#include "app/sync_messages.h"

#include <QFileInfo>

#include "store/three_way_merge.h"

namespace brevix {

namespace {

// No newline follows the last line, and an empty list gives an empty string.
QString bulleted(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) out << QStringLiteral("\u2022 ") + line;
    return out.join(u'\n');
}

QString conflicts_sentence(std::size_t conflicts) {
    if (conflicts == 1) {
        return QStringLiteral(
                   "1 shortcut had another text there: yours is kept, and the other text is in the "
                   "category \"%1\".")
            .arg(kConflictsCategory);
    }
    // The count goes in first and contains no percent sign, so the second arg() finds only %2.
    return QStringLiteral(
               "%1 shortcuts had other texts there: yours are kept, and the other texts are in the "
               "category \"%2\".")
        .arg(conflicts)
        .arg(kConflictsCategory);
}

}  // namespace

// The sentence is added for any count, so this text fits only when at least one text was set
// aside.
QString conflicts_merged_text(std::size_t conflicts) {
    return QStringLiteral(
               "Your data file was changed elsewhere too, and both sets of changes were kept.\n\n") +
           conflicts_sentence(conflicts);
}

QString data_file_restored_text(const QString& path) {
    return QStringLiteral(
               "Your data file %1 was deleted while Brevix was running. It has been written anew with "
               "the shortcuts the window shows.")
        .arg(path);
}

QString changed_file_unreadable_text(const LoadedData& report, const QString& path) {
    // Both values go in with one arg() call, so a path that itself contains "%2" is not filled in
    // again.
    const QString problem =
        QStringLiteral("Another program changed your data file, and it cannot be read:\n%1\n\n%2\n\n")
            .arg(path, report.unreadable_reason);
    if (!report.unreadable_copy.isEmpty()) {
        // This arg() applies to the second literal alone, before the joining, so percent signs in
        // the path or reason stay untouched.
        return problem + QStringLiteral(
                             "Brevix keeps the shortcuts the window shows and saves them over it with the "
                             "next change. A copy of the file as it was is kept at:\n%1")
                             .arg(report.unreadable_copy);
    }
    return problem + QStringLiteral(
                         "No copy of it could be kept, so Brevix saves nothing until the file can be read "
                         "again or is removed.");
}

QString conflict_copies_text(const QStringList& copies) {
    QStringList names;
    for (const QString& copy : copies) names << QFileInfo(copy).fileName();
    return QStringLiteral(
               "A sync program left copies of your data file beside it, made when it was changed in "
               "two places at once:\n\n%1\n\nMerge them into your shortcuts? Nothing of yours is lost: "
               "a shortcut with another text there keeps yours, and the other text goes to the category "
               "\"%2\". The copies stay where they are.")
        .arg(bulleted(names), kConflictsCategory);
}

QStringList conflict_copies_choices() {
    // The order matters: kMergeConflictCopies is 1, the index of "Merge Them".
    return {QStringLiteral("Leave Them"), QStringLiteral("Merge Them")};
}

QString conflict_copies_merged_text(int merged, std::size_t conflicts, const QStringList& unreadable) {
    QString text = merged == 1 ? QStringLiteral("1 copy was merged into your shortcuts.")
                               : QStringLiteral("%1 copies were merged into your shortcuts.").arg(merged);
    // With 2 copies and 1 conflict the text reads "2 copies were merged into your shortcuts. 1
    // shortcut had another text there", and so on; without conflicts the sentence is left out.
    if (conflicts > 0) text += u' ' + conflicts_sentence(conflicts);
    // The entries are listed whole, not cut to file names, since each carries its reason.
    if (!unreadable.isEmpty())
        text +=
            QStringLiteral("\n\nThese could not be read and were left out:\n%1").arg(bulleted(unreadable));
    return text;
}

}  // namespace brevix
