/*
 * Runs the picker's window: a change of the search text searches the index again and replaces the
 * rows, with the best match made current. The rows hold only positions in the window's index, so
 * index and rows have to change together. The search field has the focus while the list cannot
 * take it, and an event filter on the field turns arrows, Enter and Escape into moves in the list,
 * a choice or a dismissal. The window hides before it signals either outcome.
 */
#include "picker/picker_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/theme.h"

namespace brevix {

namespace {

constexpr QSize kPickerSize{520, 360};
constexpr int kPickerPad = 12;

QString first_line(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end) + QStringLiteral(" \u21b5");
}

}  // namespace

// Keeps the address of `index`, not a copy, so the index must outlive the rows. The reset also
// clears the view's current row; refresh() sets it anew.
void PickerResults::show_matches(const PickerIndex& index, std::vector<std::size_t> positions) {
    beginResetModel();
    index_ = &index;
    positions_ = std::move(positions);
    endResetModel();
}

const PickerItem* PickerResults::item_at(int row) const {
    // Row -1, which an invalid model index gives, ends here too: choose() relies on it when
    // nothing is current.
    if (!index_ || row < 0 || row >= rowCount()) return nullptr;
    return &index_->items()[positions_[static_cast<std::size_t>(row)]];
}

int PickerResults::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(positions_.size());
}

QVariant PickerResults::data(const QModelIndex& index, int role) const {
    const PickerItem* item = item_at(index.row());
    if (!item) return {};
    // One arg() call fills all three places at once. With chained calls, a "%2" inside a user's
    // shortcut would be taken for a place to fill.
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1   \u00b7   %2   \u00b7   %3")
            .arg(item->shortcut, item->category, first_line(item->text));
    if (role == Qt::AccessibleTextRole)
        return QStringLiteral("%1, in %2: %3").arg(item->shortcut, item->category, first_line(item->text));
    return {};
}

PickerWindow::PickerWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("picker"));
    setWindowTitle(QStringLiteral("Brevix Picker"));
    setAccessibleName(QStringLiteral("Find a shortcut"));
    resize(kPickerSize);
    // The first arg() fills %1 to %4; each later one fills the lowest number still left, so the
    // calls must keep the order of %5 to %10.
    setStyleSheet(
        QStringLiteral("QWidget#picker { background: %1; border: 1px solid %2; }"
                       "QLineEdit { background: %3; color: %4; border: 1px solid %2; border-radius: "
                       "%5px; padding: 6px; font-family: '%6'; font-size: %7px; }"
                       "QListView { background: %1; color: %8; border: none; font-family: '%6'; "
                       "font-size: %9px; }"
                       "QListView::item { padding: 6px; }"
                       "QListView::item:selected { background: %10; color: %4; }")
            .arg(theme::kPanel, theme::kBorder, theme::kInset, theme::kWhite)
            .arg(theme::kSearchRadius)
            .arg(theme::kTextFamily)
            .arg(theme::kSearchPx)
            .arg(theme::kSoft)
            .arg(theme::kPreviewPx)
            .arg(theme::kRaised));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPickerPad, kPickerPad, kPickerPad, kPickerPad);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Find a shortcut by any word of it or its text"));
    search_->setAccessibleName(QStringLiteral("Search"));
    list_ = new QListView(this);
    list_->setModel(&results_);
    list_->setAccessibleName(QStringLiteral("Matches"));
    // A click on a row leaves the focus in the search field, where typing and the key filter go on
    // working.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    layout->addWidget(search_);
    layout->addWidget(list_);
    connect(search_, &QLineEdit::textChanged, this, &PickerWindow::refresh);
    connect(list_, &QListView::activated, this, &PickerWindow::choose);
    search_->installEventFilter(this);
}

void PickerWindow::set_items(std::vector<PickerItem> items, PickerIndex::Uses uses) {
    set_index(PickerIndex(std::move(items)), std::move(uses));
}

void PickerWindow::set_index(PickerIndex index, PickerIndex::Uses uses) {
    // The rows point into the old index: they go first.
    results_.show_matches(index_, {});
    index_ = std::move(index);
    uses_ = std::move(uses);
    // Last, since it searches the new index with the new uses.
    refresh();
}

void PickerWindow::open(std::optional<QPoint> near) {
    search_->clear();
    // clear() signals a change only if there was text; a field already empty still needs fresh
    // rows, as the uses may have changed.
    refresh();
    const QScreen* screen = near ? QGuiApplication::screenAt(*near) : nullptr;
    // Also reached when the given point lies on no screen.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kPickerSize);
    QRect frame(QPoint(0, 0), size());
    if (near) {
        frame.moveTopLeft(*near + QPoint(0, 24));
    } else {
        frame.moveCenter(area.center());
    }
    // Kept whole on the screen.
    frame.moveLeft(
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. For a window 360 high on an area from 0 to 299, 299 - 360 = -61 becomes 0, so the
    // top edge stays visible.
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
    search_->setFocus();
}

void PickerWindow::refresh() {
    results_.show_matches(index_, index_.search(search_->text(), kShown, uses_));
    if (results_.rowCount() > 0) list_->setCurrentIndex(results_.index(0));
}

void PickerWindow::choose() {
    const PickerItem* item = results_.item_at(list_->currentIndex().row());
    if (!item) return;
    // A copy, because `item` points into the index, which a receiver of the signal may replace
    // through set_index().
    const PickerItem chosen_item = *item;
    hide();
    emit chosen(chosen_item);
}

void PickerWindow::dismiss() {
    hide();
    emit dismissed();
}

bool PickerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // This is -1 when no row is current; Down then goes to row 0 if there is one.
        const int row = list_->currentIndex().row();
        switch (key->key()) {
            case Qt::Key_Down:
                if (row + 1 < results_.rowCount()) list_->setCurrentIndex(results_.index(row + 1));
                // Swallowed at the last row too, so that the field does not see the key.
                return true;
            case Qt::Key_Up:
                if (row > 0) list_->setCurrentIndex(results_.index(row - 1));
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                choose();
                return true;
            case Qt::Key_Escape:
                dismiss();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace brevix
