#include "ui/shortcut_list_model.h"

#include "ui/shortcut_list.h"

namespace brevix {

void ShortcutListModel::reset_rows(std::vector<ShortcutRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ShortcutListModel::row_of(const QString& shortcut) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].shortcut == shortcut) return static_cast<int>(i);
    }
    return -1;
}

int ShortcutListModel::rowCount(const QModelIndex& parent) const {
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
        // Asked only for rows that are painted, pointed at or read out.
        case ProblemRole:
        case Qt::ToolTipRole:
            return typing_problem(row.shortcut);
        case Qt::AccessibleDescriptionRole: {
            QString description = QStringLiteral("Expands to: %1").arg(preview_text(row.expansion));
            if (row.selected) description += QStringLiteral(". Loaded in the form");
            if (const QString problem = typing_problem(row.shortcut); !problem.isEmpty())
                description += QStringLiteral(". Warning: ") + problem;
            return description;
        }
        default:
            return {};
    }
}

}  // namespace brevix
