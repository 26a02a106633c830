#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>

class QLineEdit;

namespace brevix {

// The small form a text with fields opens as its shortcut expands: one line per distinct field, in
// the order they first appear; Tab moves between them, Enter puts the text in, Escape cancels.
class FillInForm final : public QDialog {
    Q_OBJECT
public:
    FillInForm(const QStringList& labels, const QString& shortcut, QWidget* parent = nullptr);

    // What each field holds, in the order of the labels.
    QStringList values() const;
    const QList<QLineEdit*>& fields() const { return fields_; }

private:
    QList<QLineEdit*> fields_;
};

}  // namespace brevix
