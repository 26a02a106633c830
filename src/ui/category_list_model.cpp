#include "ui/category_list_model.h"

namespace brevix {

void CategoryListModel::reset_names(QStringList names, const QString& current) {
    beginResetModel();
    names_ = std::move(names);
    current_ = current;
    endResetModel();
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= names_.size()) return {};
    const QString& name = names_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case NameRole:
            return name;
        case CurrentRole:
            return name == current_;
        case Qt::AccessibleDescriptionRole:
            return name == current_ ? QStringLiteral("Current category; its shortcuts are listed")
                                    : QStringLiteral("Category; press Enter to list its shortcuts");
        default:
            return {};
    }
}

}  // namespace brevix
