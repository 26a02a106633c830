#pragma once
#include <QAbstractListModel>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <vector>

#include "picker/picker_index.h"

class QLineEdit;
class QListView;

namespace brevix {

// The best matches of the picker's search, as rows: shortcut, category, the text's first line.
class PickerResults final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void show_matches(const PickerIndex& index, std::vector<std::size_t> positions);
    const PickerItem* item_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const PickerIndex* index_ = nullptr;
    std::vector<std::size_t> positions_;
};

// A small window in Brevix's look: a search field above the best matches across all categories.
// Arrows move, Enter chooses, Escape closes; either way the window hides and says so, so that the
// caller can give the focus back to the program that had it.
class PickerWindow final : public QWidget {
    Q_OBJECT
public:
    // How many matches are shown at most.
    static constexpr int kShown = 50;

    explicit PickerWindow(QWidget* parent = nullptr);

    void set_items(std::vector<PickerItem> items, PickerIndex::Uses uses);
    // An index built elsewhere (on a worker thread, ahead of the chord).
    void set_index(PickerIndex index, PickerIndex::Uses uses);
    // Opens with an empty search, near `near` (the caret) when given, else in the middle of the screen.
    void open(std::optional<QPoint> near = std::nullopt);

    QLineEdit* search_field() const { return search_; }
    QListView* results_view() const { return list_; }

signals:
    void chosen(const brevix::PickerItem& item);
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void choose();
    void dismiss();

    PickerIndex index_;
    PickerIndex::Uses uses_;
    PickerResults results_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
};

}  // namespace brevix
