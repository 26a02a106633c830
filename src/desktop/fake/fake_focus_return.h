#pragma once
#include <QPoint>
#include <optional>

#include "desktop/focus_return.h"

namespace brevix {

// A stand-in for giving the focus back in tests: it counts what it is asked and answers as told.
class FakeFocusReturn final : public FocusReturn {
public:
    void remember() override { ++remembered_; }
    bool give_back() override {
        ++given_back_;
        return give_back_succeeds_;
    }
    std::optional<QPoint> caret() const override { return caret_; }

    void set_give_back_succeeds(bool succeeds) { give_back_succeeds_ = succeeds; }
    void set_caret(std::optional<QPoint> caret) { caret_ = caret; }
    int remembered() const { return remembered_; }
    int given_back() const { return given_back_; }

private:
    int remembered_ = 0;
    int given_back_ = 0;
    bool give_back_succeeds_ = true;
    std::optional<QPoint> caret_;
};

}  // namespace brevix
