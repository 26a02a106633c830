#pragma once
#include <QAbstractListModel>
#include <QString>
#include <QStringList>

namespace brevix {

// The sidebar's rows: the category names in map order and which one is current.
class CategoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, CurrentRole, SwitchedOffRole };

    using QAbstractListModel::QAbstractListModel;

    void reset_names(QStringList names, const QString& current);
    // Makes the names `names`: one name added or removed, or names changed in place (a rename), are
    // told as such; anything else resets.
    void update_names(const QStringList& names);
    void set_current(const QString& current);
    void set_switched_off(const QStringList& names);
    const QStringList& names() const { return names_; }
    const QString& current() const { return current_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList names_;
    QString current_;
    QStringList switched_off_;
};

}  // namespace brevix
