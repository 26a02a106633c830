/*
 * Holds the rows of the list and tells the views about a new set of them with as little upheaval
 * as it can. update_rows compares the new rows with the held ones by shortcut: one row more or
 * fewer becomes an insert or a remove, the same shortcuts in the same order become changes in
 * place, and the rest goes to reset_rows. The views then read through data(), which makes
 * previews, warnings and spoken descriptions from the stored texts on request.
 */
#include "ui/shortcut_list_model.h"

#include "ui/shortcut_list.h"

namespace brevix {

void ShortcutListModel::reset_rows(std::vector<ShortcutRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

namespace {

// Where `longer` holds the one row that `shorter` lacks, the rows being otherwise the same shortcuts in
// the same order; -1 when they differ otherwise.
int extra_row(const std::vector<ShortcutRow>& longer, const std::vector<ShortcutRow>& shorter) {
    std::size_t i = 0;
    while (i < shorter.size() && longer[i].shortcut == shorter[i].shortcut) ++i;
    // `longer` must be exactly one row longer, or j + 1 runs past its end. With a, b, c against a,
    // c the scan above stops at 1, c matches c and 1 is returned; with a, x, c against a, b the
    // row after x is c, not b, so the answer is -1. A row added at the end leaves nothing to
    // compare here.
    for (std::size_t j = i; j < shorter.size(); ++j) {
        if (longer[j + 1].shortcut != shorter[j].shortcut) return -1;
    }
    return static_cast<int>(i);
}

bool same_shortcuts(const std::vector<ShortcutRow>& a, const std::vector<ShortcutRow>& b) {
    // The caller has checked that the sizes are equal; `b` is indexed by the length of `a`.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].shortcut != b[i].shortcut) return false;
    }
    return true;
}

}  // namespace

bool ShortcutListModel::update_rows(std::vector<ShortcutRow> rows) {
    if (rows.size() == rows_.size() + 1) {
        if (const int at = extra_row(rows, rows_); at >= 0) {
            beginInsertRows({}, at, at);
            // Copied, not moved: change_rows_in_place compares the whole of `rows` next, and an
            // entry emptied here would count as a difference and overwrite the new row.
            rows_.insert(rows_.begin() + at, rows[static_cast<std::size_t>(at)]);
            endInsertRows();
            change_rows_in_place(rows);
            return false;
        }
    } else if (rows.size() + 1 == rows_.size()) {
        if (const int at = extra_row(rows_, rows); at >= 0) {
            beginRemoveRows({}, at, at);
            rows_.erase(rows_.begin() + at);
            endRemoveRows();
            change_rows_in_place(rows);
            return false;
        }
    } else if (rows.size() == rows_.size() && same_shortcuts(rows, rows_)) {
        change_rows_in_place(rows);
        return false;
    }
    reset_rows(std::move(rows));
    return true;
}

void ShortcutListModel::change_rows_in_place(std::vector<ShortcutRow>& rows) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        ShortcutRow& row = rows_[i];
        if (row.expansion == rows[i].expansion && row.selected == rows[i].selected &&
            row.shadowed_by == rows[i].shadowed_by && row.dimmed == rows[i].dimmed)
            continue;
        row = std::move(rows[i]);
        // Told row by row: when the chosen row moves from 2 to 5, just those two are announced.
        const QModelIndex changed = index(static_cast<int>(i));
        emit dataChanged(changed, changed);
    }
}

int ShortcutListModel::row_of(const QString& shortcut) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].shortcut == shortcut) return static_cast<int>(i);
    }
    return -1;
}

int ShortcutListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a row asked for its children has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ShortcutListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size())
        return {};
    const ShortcutRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case ShortcutRole:
        case Qt::AccessibleTextRole:
            return row.shortcut;
        case ExpansionRole:
            return row.expansion;
        case Qt::DisplayRole:
        case PreviewRole:
            // Only rows that are painted need a preview, so it is made here rather than on rebuild.
            return preview_text(row.expansion);
        case SelectedRole:
            return row.selected;
        case DimmedRole:
            return row.dimmed;
        // Asked only for rows that are painted, pointed at or read out.
        case ProblemRole:
        case Qt::ToolTipRole:
            return shortcut_problem(row.shortcut, row.shadowed_by);
        case Qt::AccessibleDescriptionRole: {
            // Each addition brings its own leading stop, so a chosen row that expands to hi reads
            // "Expands to: hi. Loaded in the form".
            QString description = QStringLiteral("Expands to: %1").arg(preview_text(row.expansion));
            if (row.selected) description += QStringLiteral(". Loaded in the form");
            if (row.dimmed) description += QStringLiteral(". Its category is switched off");
            if (const QString problem = shortcut_problem(row.shortcut, row.shadowed_by); !problem.isEmpty())
                description += QStringLiteral(". Warning: ") + problem;
            return description;
        }
        default:
            return {};
    }
}

}  // namespace brevix
