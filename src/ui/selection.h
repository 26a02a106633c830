#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

namespace brevix {

// What the window is looking at: the current category, whose shortcuts are listed and to which the
// form adds, and the row loaded in the form (its shortcut and the category it was chosen in, from
// which Delete removes it), and which categories are switched off, drawn dimmed. The sidebar, the list
// and the form follow its signals.
class Selection final : public QObject {
    Q_OBJECT
public:
    explicit Selection(QObject* parent = nullptr);

    const QString& current_category() const { return current_category_; }
    const QString& selected_key() const { return selected_key_; }
    const QString& selected_category() const { return selected_category_; }
    // Whether `shortcut`, listed in the current category, is the row loaded in the form.
    bool is_selected(const QString& shortcut) const;

    // Makes `name` current; announced even when it already was, so that its followers show it afresh.
    void set_current_category(const QString& name);
    // Loads `shortcut` of the current category, with its text, into the form.
    void select(const QString& shortcut, const QString& expansion);
    void clear();
    // A category renamed in the store: whatever pointed at it points at it under its new name.
    void follow_rename(const QString& from, const QString& to);
    // The categories whose shortcuts do not expand, as the settings hold them.
    void set_switched_off(QStringList categories);
    const QStringList& switched_off() const { return switched_off_; }
    bool is_switched_off(const QString& category) const { return switched_off_.contains(category); }

signals:
    void current_category_changed(const QString& name);
    void row_selected(const QString& shortcut, const QString& expansion);
    void cleared();
    void switched_off_changed();

private:
    QString current_category_;
    QString selected_key_;
    QString selected_category_;
    QStringList switched_off_;
};

}  // namespace brevix
