#pragma once
#include <QObject>
#include <functional>

namespace brevix {

// Keyboard for the editor's fields: Ctrl+Enter submits the form, Escape clears it, Ctrl+Tab types a
// tab into a text box (where Tab moves on), and Shift+Enter breaks a line there as Enter does.
class FormKeys final : public QObject {
    Q_OBJECT
public:
    FormKeys(std::function<void()> submit, std::function<void()> clear, QObject* parent);
    void watch(QObject* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> submit_;
    std::function<void()> clear_;
};

}  // namespace brevix
