/*
 * Builds the window a user sees before an import: the source and its counts, a table of clashes,
 * two lists of notes, then the Import and Cancel buttons. A part with nothing to show is left out.
 * Every clash has an entry in choices_, which starts as keep mine, and the first kRowsWithBoxes
 * rows also get a combo box in boxes_. One index therefore means the same clash in the preview,
 * the table, boxes_ and choices_. A box writes its own entry as the user changes it, choose_all
 * writes them all, and choices() hands the result back once the dialog has closed.
 */
#include "ui/import_preview_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace brevix {

namespace {

// In the order of ClashChoice.
const char* const kChoiceNames[] = {"Keep mine", "Take theirs", "Keep both"};

// Keeps a text of several lines on one table row: "a\nb" is shown as "a ↵ b". The parameter is a
// copy, so the clash itself keeps its line breaks.
QString one_line(QString text) {
    return text.replace(u'\n', QStringLiteral(" \u21b5 "));
}

// Word wrap lets a long sentence break at the dialog's width instead of forcing the dialog wider.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QListWidget* note_list(const std::vector<ImportNote>& notes, QWidget* parent) {
    auto* list = new QListWidget(parent);
    for (const ImportNote& note : notes) {
        // A note about the shortcut "sig" in "Mail" reads "sig (Mail): reason"; one without a
        // shortcut reads "Mail: reason".
        const QString what = note.shortcut.isEmpty()
                                 ? note.category
                                 : QStringLiteral("%1 (%2)").arg(note.shortcut, note.category);
        list->addItem(QStringLiteral("%1: %2").arg(what, note.reason));
    }
    return list;
}

}  // namespace

ImportPreviewDialog::ImportPreviewDialog(const ImportPreview& preview, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import Shortcuts"));
    setObjectName(QStringLiteral("import_preview"));
    // The arg calls fill the lowest places still open: the first takes %1 to %3, the second %4,
    // the third %5 to %7. Their order must follow the numbers in the text.
    setStyleSheet(
        QStringLiteral("QDialog#import_preview { background: %1; }"
                       "QLabel { color: %2; font-family: '%3'; font-size: %4px; }"
                       "QListWidget, QTableWidget { background: %5; color: %6; border: 1px solid %7; }")
            .arg(theme::kPanel, theme::kSoft, theme::kTextFamily)
            .arg(theme::kFieldPx)
            .arg(theme::kInset, theme::kWhite, theme::kBorder));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption(QStringLiteral("%1\nRead as %2. Nothing changes until you press Import.")
                                  .arg(preview.source, preview.kind_name),
                              this));
    layout->addWidget(caption(import_preview_summary(preview), this));

    if (!preview.clashes.empty()) {
        QString about = QStringLiteral(
            "These would replace shortcuts you have. \"Keep both\" adds theirs under the shortcut followed "
            "by a number.");
        if (preview.clashes.size() > static_cast<std::size_t>(kRowsWithBoxes))
            about +=
                QStringLiteral(" Past the first %1, the buttons below choose for all.").arg(kRowsWithBoxes);
        layout->addWidget(caption(about, this));
        clashes_ = new QTableWidget(static_cast<int>(preview.clashes.size()), 5, this);
        clashes_->setAccessibleName(QStringLiteral("Shortcuts that clash"));
        clashes_->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("Shortcut"),
                                             QStringLiteral("Yours"), QStringLiteral("Theirs"),
                                             QStringLiteral("Keep")});
        clashes_->verticalHeader()->hide();
        clashes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        clashes_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        // Filled for all rows before any box exists, so a row without a box has an answer too.
        // Keep mine is also what a new box shows, as its first item becomes the current one.
        choices_.assign(preview.clashes.size(), ClashChoice::kKeepMine);
        for (std::size_t i = 0; i < preview.clashes.size(); ++i) {
            const ImportClash& clash = preview.clashes[i];
            const int row = static_cast<int>(i);
            const QString cells[] = {clash.category, clash.shortcut, one_line(clash.mine),
                                     one_line(clash.theirs)};
            for (int column = 0; column < 4; ++column)
                clashes_->setItem(row, column, new QTableWidgetItem(cells[column]));
            // With 302 clashes, rows 0 to 299 get a box and rows 300 and 301 a plain cell, whose
            // text choose_all rewrites.
            if (row >= kRowsWithBoxes) {
                clashes_->setItem(row, 4, new QTableWidgetItem(QString::fromLatin1(kChoiceNames[0])));
                continue;
            }
            auto* box = new QComboBox(clashes_);
            for (const char* name : kChoiceNames) box->addItem(QString::fromLatin1(name));
            box->setAccessibleName(QStringLiteral("Choice for %1").arg(clash.shortcut));
            // The item's index is used as the enum value, so kChoiceNames must stay in the order
            // of ClashChoice. The row is captured by value because the loop variable is gone when
            // the signal comes.
            connect(box, &QComboBox::currentIndexChanged, this,
                    [this, i](int index) { choices_[i] = static_cast<ClashChoice>(index); });
            clashes_->setCellWidget(row, 4, box);
            // The table owns the box once it is set as a cell widget; boxes_ merely points to it.
            boxes_.push_back(box);
        }
        layout->addWidget(clashes_, 1);
        auto* all = new QHBoxLayout;
        all->addWidget(caption(QStringLiteral("For all:"), this));
        for (int c = 0; c < 3; ++c) {
            auto* button = new QPushButton(QString::fromLatin1(kChoiceNames[c]), this);
            // Push buttons in a dialog are auto-default unless told otherwise, so Enter could
            // press one of these and overwrite every choice.
            button->setAutoDefault(false);
            connect(button, &QPushButton::clicked, this,
                    [this, c] { choose_all(static_cast<ClashChoice>(c)); });
            all->addWidget(button);
        }
        all->addStretch(1);
        layout->addLayout(all);
    }
    if (!preview.untypable.empty()) {
        layout->addWidget(caption(QStringLiteral("Imported, but cannot be typed as they stand:"), this));
        layout->addWidget(note_list(preview.untypable, this));
    }
    if (!preview.not_carried_over.empty()) {
        layout->addWidget(caption(QStringLiteral("Could not be carried over:"), this));
        layout->addWidget(note_list(preview.not_carried_over, this));
    }

    auto* buttons = new QDialogButtonBox(this);
    // The role, not the label, makes a click on this button emit accepted.
    buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(theme::kWindowSize);
}

// Empty when there were no clashes. It is a copy, so it outlives the dialog.
std::vector<ClashChoice> ImportPreviewDialog::choices() const {
    return choices_;
}

// Expects a row from 0 up, and gives null past the last box or when there is no table.
QComboBox* ImportPreviewDialog::choice_box(int clash) const {
    return clash < static_cast<int>(boxes_.size()) ? boxes_[static_cast<std::size_t>(clash)] : nullptr;
}

// Setting a box runs its handler, which writes that entry, but rows without a box have no handler,
// so the loop below writes all entries itself. Without clashes clashes_ is null, yet both loops
// run zero times and never touch it.
void ImportPreviewDialog::choose_all(ClashChoice choice) {
    for (QComboBox* box : boxes_) box->setCurrentIndex(static_cast<int>(choice));
    const QString name = QString::fromLatin1(kChoiceNames[static_cast<int>(choice)]);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        choices_[i] = choice;
        // Rows with a box have no item in column 4, so item() would return null for them.
        if (i >= boxes_.size()) clashes_->item(static_cast<int>(i), 4)->setText(name);
    }
}

}  // namespace brevix
