#pragma once
#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace brevix {

struct ShortcutRow {
    QString shortcut;
    QString expansion;
    bool selected = false;
    // The category whose copy of this shortcut expands in its place (winning_category), or empty.
    QString shadowed_by = {};
    // Its category is switched off: drawn dimmed, it does not expand.
    bool dimmed = false;
};

// The rows the list shows. Rows hold their own (shared) copies of the texts, so a map changed behind
// the list's back never leaves it pointing at freed entries.
class ShortcutListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ShortcutRole = Qt::UserRole + 1,
        ExpansionRole,
        PreviewRole,
        SelectedRole,
        ProblemRole,
        DimmedRole
    };

    using QAbstractListModel::QAbstractListModel;

    void reset_rows(std::vector<ShortcutRow> rows);
    // Makes the rows `rows`: one row added or removed, or texts and looks changed in place, are told as
    // such (the views keep their place and the keyboard's row); anything else resets. True when it reset.
    bool update_rows(std::vector<ShortcutRow> rows);
    const std::vector<ShortcutRow>& rows() const { return rows_; }
    // The row holding `shortcut`, or -1.
    int row_of(const QString& shortcut) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Tells of every row whose text or look differs from `rows`, which holds the same shortcuts.
    void change_rows_in_place(std::vector<ShortcutRow>& rows);

    std::vector<ShortcutRow> rows_;
};

}  // namespace brevix
