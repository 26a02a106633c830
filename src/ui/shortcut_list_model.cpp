#include "ui/shortcut_list_model.h"

#include "ui/shortcut_list.h"

namespace brevix {

void ShortcutListModel::reset_rows(std::vector<ShortcutRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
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
            return row.shortcut;
        case ExpansionRole:
            return row.expansion;
        case Qt::DisplayRole:
        case PreviewRole:
            // Only rows that are painted need a preview, so it is made here rather than on rebuild.
            return preview_text(row.expansion);
        case SelectedRole:
            return row.selected;
        default:
            return {};
    }
}

}  // namespace brevix
