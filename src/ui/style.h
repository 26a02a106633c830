#pragma once
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace brevix {

// How a button is painted; colours are "#rrggbb" or theme::kTransparent.
struct ButtonLook {
    const char* fill;
    const char* hover;
    const char* text;
    int border_width = 0;
    const char* border_color = nullptr;
    int radius = 0;
    // Text anchored at the left, this far from the edge; centred when not set.
    int left_indent = -1;
};

QFont text_font(int px, bool bold = false);
QFont title_font(int px);

// The style sheets name the widget itself (by object name), so nothing cascades to its children.
void style_frame(QFrame* frame, const char* fill, int radius = 0);
void style_label(QLabel* label, const char* color, int px, bool bold = false);
void style_button(QPushButton* button, const ButtonLook& look, int px, bool bold = false);
void style_line_edit(QLineEdit* entry, const char* fill, const char* border, int radius, int px);
void style_menu(QMenu* menu, int px);
void style_text_box(QPlainTextEdit* box, const char* fill, const char* border, int radius, int px);

// The sheet style_button() gives; the switch repaints the toggle button with it.
QString button_sheet(const QString& name, const ButtonLook& look);

}  // namespace brevix
