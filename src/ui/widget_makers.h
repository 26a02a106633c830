#pragma once
#include <QMargins>
#include <QSize>
#include <QString>

#include "ui/style.h"

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brevix {

// The small steps every band of the window is built from: a widget made and styled in one call, and
// layouts without spacing of their own (outer spacing lives in padded(), as the bands specify it).
QFrame* make_frame(QWidget* parent, const char* fill, int radius = 0);
// A frame of no fill of its own.
QFrame* bare_frame(QWidget* parent);
QLabel* make_label(const QString& text, QWidget* parent, const char* color, int px, bool bold = false);
QPushButton* make_button(const QString& text, QWidget* parent, const ButtonLook& look, int px, QSize size,
                         bool bold = false);
QHBoxLayout* row_layout(QWidget* frame, const QMargins& margins = {});
QVBoxLayout* column_layout(QWidget* frame, const QMargins& margins = {});
QGridLayout* grid_layout(QWidget* frame);

// Sets up a list of rows its delegate paints on the panel behind it: no frame, no selection, no
// editing, scrolled by the pixel. `name` is its object name, which its style sheet goes by.
void set_up_row_list(QListView* list, const QString& name);

}  // namespace brevix
