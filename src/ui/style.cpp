/*
 * Gives widgets their fonts, colours, borders and corners. Each style function for a widget first
 * makes sure it has an object name, then sets the font on the widget itself and builds a style
 * sheet whose selector is that name. Colours arrive as C strings and are copied into the sheet
 * text. Calling a function again replaces the widget's whole sheet, so a sheet must always carry
 * the complete look, not just the part that changed.
 */
#include "ui/style.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>

#include "ui/theme.h"

namespace brevix {

namespace {

// Each styled widget gets a name of its own so that its sheet matches it and none of its children.
QString ensure_name(QWidget* widget) {
    // One counter serves every widget type, so generated names run w0, w1, w2 and do not repeat
    // among themselves. A name that is already set is kept, which lets callers choose their own
    // and keeps restyling from renaming a widget.
    static std::atomic<int> next{0};
    if (widget->objectName().isEmpty()) {
        widget->setObjectName(QStringLiteral("w%1").arg(next.fetch_add(1)));
    }
    return widget->objectName();
}

QString border_rule(int width, const char* color) {
    // A ButtonLook that leaves its border fields at their defaults (0 and null) ends here. The
    // rule is still written out, because a push button without any border rule may keep its native
    // frame and hide the background colour.
    if (width <= 0 || color == nullptr) return QStringLiteral("border: none;");
    return QStringLiteral("border: %1px solid %2;").arg(width).arg(QLatin1String(color));
}

}  // namespace

QFont text_font(int px, bool bold) {
    QFont font(QString::fromLatin1(theme::kTextFamily));
    // Pixels rather than points, so the text keeps its proportion to the fixed pixel sizes of the
    // widgets around it.
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

QFont title_font(int px) {
    QFont font(QString::fromLatin1(theme::kTitleFamily));
    font.setPixelSize(px);
    return font;
}

// The size limits are read once, at the time of the call, so a fixed size must be set before it
// for the radius to be cut. With a size of 80 by 28 and a radius of 20 the result is min(20, 14,
// 40) = 14. A frame without limits has Qt's very large default maximum and keeps the radius as
// given.
void style_frame(QFrame* frame, const char* fill, int radius) {
    const QString name = ensure_name(frame);
    // A radius beyond half the frame's height would be dropped by the style; round it to a pill instead.
    radius = std::min({radius, frame->maximumHeight() / 2, frame->maximumWidth() / 2});
    frame->setFrameShape(QFrame::NoFrame);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background-color: %2; border: none; border-radius: %3px; }")
            .arg(name, QLatin1String(fill))
            .arg(radius));
}

void style_label(QLabel* label, const char* color, int px, bool bold) {
    const QString name = ensure_name(label);
    label->setFont(text_font(px, bold));
    label->setStyleSheet(QStringLiteral("QLabel#%1 { color: %2; background: transparent; border: none; }")
                             .arg(name, QLatin1String(color)));
}

// The placeholders are numbered in the order the arg() calls fill them, not in the order they
// appear: each call takes the lowest numbers still left. Names and colours fill %1 to %4, the
// radius %5, and the last call %6 to %8, which is why the alignment rule is %8 although it sits in
// the first block. A new value has to keep both sequences in step.
QString button_sheet(const QString& name, const ButtonLook& look) {
    const QString border = border_rule(look.border_width, look.border_color);
    const QString alignment =
        look.left_indent < 0
            ? QStringLiteral("padding: 0px;")
            : QStringLiteral("text-align: left; padding: 0px 0px 0px %1px;").arg(look.left_indent);
    return QStringLiteral(
               "QPushButton#%1 { background-color: %2; color: %3; %4 border-radius: %5px; %8 }"
               "QPushButton#%1:hover { background-color: %6; }"
               "QPushButton#%1:disabled { color: %7; }")
        .arg(name, QLatin1String(look.fill), QLatin1String(look.text), border)
        .arg(look.radius)
        .arg(QLatin1String(look.hover), QLatin1String(theme::kDisabledText), alignment);
}

void style_button(QPushButton* button, const ButtonLook& look, int px, bool bold) {
    // The sheet says nothing about fonts, so this one stays in force when the sheet is replaced
    // later.
    button->setFont(text_font(px, bold));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(button_sheet(ensure_name(button), look));
}

void style_line_edit(QLineEdit* entry, const char* fill, const char* border, int radius, int px) {
    const QString name = ensure_name(entry);
    entry->setFont(text_font(px));
    entry->setStyleSheet(
        QStringLiteral("QLineEdit#%1 { background-color: %2; %3 border-radius: %4px; padding: 0px %5px; }")
            .arg(name, QLatin1String(fill), border_rule(theme::kThinBorder, border))
            .arg(radius)
            .arg(theme::kFieldTextIndent));
    // A text colour in the sheet would make Qt draw the placeholder as that colour at half opacity;
    // set both through the palette so the placeholder keeps its own grey.
    QPalette palette = entry->palette();
    // This is a copy of the entry's palette: the other roles keep their colours, and nothing
    // changes on screen until it is set back.
    palette.setColor(QPalette::Text, QColor(theme::kWhite));
    palette.setColor(QPalette::PlaceholderText, QColor(theme::kDim));
    entry->setPalette(palette);
}

void style_menu(QMenu* menu, int px) {
    const QString name = ensure_name(menu);
    menu->setFont(text_font(px));
    // The second rule marks the current entry, whether the mouse or the keyboard chose it.
    menu->setStyleSheet(QStringLiteral("QMenu#%1 { background-color: %2; color: %3; %4 }"
                                       "QMenu#%1::item:selected { background-color: %5; }")
                            .arg(name, QLatin1String(theme::kPanel), QLatin1String(theme::kWhite),
                                 border_rule(theme::kThinBorder, theme::kBorder),
                                 QLatin1String(theme::kEdge)));
}

void style_text_box(QPlainTextEdit* box, const char* fill, const char* border, int radius, int px) {
    const QString name = ensure_name(box);
    box->setFont(text_font(px));
    // Takes away the frame the box draws by default, leaving the sheet's border as the only one.
    box->setFrameShape(QFrame::NoFrame);
    box->setStyleSheet(
        QStringLiteral("QPlainTextEdit#%1 { background-color: %2; color: %3; %4 border-radius: %5px;"
                       " padding: %6px %7px; }")
            .arg(name, QLatin1String(fill), QLatin1String(theme::kWhite),
                 border_rule(theme::kThinBorder, border))
            .arg(radius)
            .arg(theme::kTextBoxPadY)
            .arg(theme::kTextBoxIndent));
}

}  // namespace brevix
