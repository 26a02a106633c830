#pragma once
#include <QFrame>

#include "ui/switch_look.h"

class QPushButton;

namespace brevix {

// The band under the header: the on/off switch, Settings, Import, Export and Donate (which opens the
// donation page itself).
class Toolbar final : public QFrame {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent);

    void show_switch(const SwitchLook& look);

    QPushButton* toggle_btn() const { return toggle_btn_; }
    // In the order Tab visits them after the switch.
    QList<QPushButton*> other_buttons() const { return others_; }

signals:
    void toggle_requested();
    void import_requested();
    void export_requested();
    void settings_requested();

private:
    QPushButton* toggle_btn_;
    QList<QPushButton*> others_;
};

}  // namespace brevix
