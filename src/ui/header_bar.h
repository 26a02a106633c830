#pragma once
#include <QFrame>

#include "ui/switch_look.h"

class QLabel;
class QPushButton;

namespace brevix {

// The top band: the product name, "Minimize to Tray" and the ON/OFF status pill.
class HeaderBar final : public QFrame {
    Q_OBJECT
public:
    explicit HeaderBar(QWidget* parent);

    void show_switch(const SwitchLook& look);

    QFrame* status_frame() const { return status_frame_; }
    QLabel* status_lbl() const { return status_lbl_; }
    QPushButton* minimize_btn() const { return minimize_btn_; }

signals:
    void minimize_requested();

private:
    QPushButton* minimize_btn_;
    QFrame* status_frame_;
    QLabel* status_lbl_;
};

}  // namespace brevix
