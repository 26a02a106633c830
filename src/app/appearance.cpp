/*
 * Sets the Fusion style and a dark palette on the whole application. The colours are given for
 * every state first, then the text roles are greyed for disabled widgets.
 */
#include "app/appearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "ui/theme.h"

namespace brevix {

void apply_dark_appearance(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette p;
    const QColor window(0x24, 0x24, 0x24);
    const QColor base(0x1d, 0x1e, 0x1e);
    const QColor text(0xdc, 0xe4, 0xee);
    const QColor disabled_text(0x6b, 0x6b, 0x6b);
    const QColor accent(theme::kAccentDarkBlue);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled_text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent.lighter(140));
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // overrides must follow the calls above; earlier, they would be overwritten and disabled text
    // would look like enabled text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled_text);
    }
    app.setPalette(p);
}

}  // namespace brevix
