/*
 * Answers the sidebar list's questions about its rows and tells the view as narrowly as it can
 * what has changed. Three pieces of state drive it: the names in row order, the current name and
 * the names switched off. Each setter changes one of them and then reports the rows involved, and
 * data() works out a row's look from all three when asked. Small edits keep the view's row indexes
 * valid, while a reset drops them.
 */
#include "ui/category_list_model.h"

namespace brevix {

void CategoryListModel::reset_names(QStringList names, const QString& current) {
    beginResetModel();
    names_ = std::move(names);
    current_ = current;
    endResetModel();
}

namespace {

// Where `longer` holds the one name that `shorter` lacks, the names being otherwise the same in the
// same order; -1 when they differ otherwise.
qsizetype extra_name(const QStringList& longer, const QStringList& shorter) {
    // `longer` must have exactly one name more, or longer[j + 1] would run past its end or leave
    // names unchecked. With longer A, B, C and shorter A, C the walk stops at i = 1, then C is
    // compared with C one place on, and 1 is returned.
    qsizetype i = 0;
    while (i < shorter.size() && longer[i] == shorter[i]) ++i;
    for (qsizetype j = i; j < shorter.size(); ++j) {
        if (longer[j + 1] != shorter[j]) return -1;
    }
    // When all of `shorter` matched, i equals its size, which is the last row of `longer`: the
    // extra name is at the end.
    return i;
}

}  // namespace

void CategoryListModel::update_names(const QStringList& names) {
    if (names.size() == names_.size()) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names_[i] == names[i]) continue;
            // An equal count is treated as changes in place, even when the names were merely
            // reordered, so each differing row is reported by itself.
            names_[i] = names[i];
            const QModelIndex changed = index(static_cast<int>(i));
            emit dataChanged(changed, changed);
        }
        return;
    }
    if (names.size() == names_.size() + 1) {
        if (const qsizetype at = extra_name(names, names_); at >= 0) {
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
            names_.insert(at, names[at]);
            endInsertRows();
            return;
        }
    } else if (names.size() + 1 == names_.size()) {
        if (const qsizetype at = extra_name(names_, names); at >= 0) {
            beginRemoveRows({}, static_cast<int>(at), static_cast<int>(at));
            names_.remove(at);
            endRemoveRows();
            return;
        }
    }
    // Several names added or removed at once, or one added while another changed, end here. The
    // current name is passed through unchanged.
    reset_names(names, current_);
}

void CategoryListModel::set_current(const QString& current) {
    if (current == current_) return;
    // The old row has to be looked up before current_ is overwritten, as both the row losing the
    // current look and the one gaining it need repainting. Either lookup gives -1 when the name
    // has no row.
    const qsizetype before = names_.indexOf(current_);
    current_ = current;
    for (const qsizetype row : {before, names_.indexOf(current_)}) {
        if (row < 0) continue;
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed);
    }
}

void CategoryListModel::set_switched_off(const QStringList& names) {
    if (names == switched_off_) return;
    switched_off_ = names;
    // With no rows, index(0) would be invalid, so an empty list reports nothing; the names are
    // still kept for rows that come later.
    if (!names_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(names_.size()) - 1));
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children: under a valid parent the count must be 0, or the flat list would look
    // like a tree.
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
        case SwitchedOffRole:
            return switched_off_.contains(name);
        case Qt::AccessibleDescriptionRole: {
            QString description = name == current_
                                      ? QStringLiteral("Current category; its shortcuts are listed")
                                      : QStringLiteral("Category; press Enter to list its shortcuts");
            // A category can be current and switched off at once, so this is added to either
            // description.
            if (switched_off_.contains(name))
                description += QStringLiteral("; switched off, nothing in it expands");
            return description;
        }
        default:
            return {};
    }
}

}  // namespace brevix
