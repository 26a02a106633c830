#pragma once
#include <QDialog>
#include <vector>

#include "ui/import_preview.h"

class QComboBox;
class QTableWidget;

namespace brevix {

// Shows what an import from another expander would bring, and a choice for each clash, before
// anything changes: Import accepts, Cancel (or closing) rejects.
class ImportPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ImportPreviewDialog(const ImportPreview& preview, QWidget* parent = nullptr);

    // One per clash, in the preview's order.
    std::vector<ClashChoice> choices() const;
    // Sets every clash's choice at once.
    void choose_all(ClashChoice choice);

    QTableWidget* clash_table() const { return clashes_; }
    // Nothing for the rows past the first kRowsWithBoxes, which "For all" alone changes.
    QComboBox* choice_box(int clash) const;

    // A box per row costs a widget each: thousands would take seconds to show.
    static constexpr int kRowsWithBoxes = 300;

private:
    QTableWidget* clashes_ = nullptr;
    std::vector<QComboBox*> boxes_;
    std::vector<ClashChoice> choices_;
};

}  // namespace brevix
