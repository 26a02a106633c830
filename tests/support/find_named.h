#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace brevix::testing {

// The one control of kind W under `root` that a screen reader announces as `name`; a control whose
// name also tells its state ("Expansion switch: Enable Brevix") is found by the part before ": ". A
// missing or doubled name fails the test.
template <typename W = QWidget>
W* find_named(const QWidget& root, const QString& name) {
    W* found = nullptr;
    for (W* widget : root.findChildren<W*>()) {
        const QString announced = widget->accessibleName();
        if (announced != name && !announced.startsWith(name + QStringLiteral(": "))) continue;
        if (found) {
            ADD_FAILURE() << "two controls are named " << name.toStdString();
            return found;
        }
        found = widget;
    }
    if (!found) ADD_FAILURE() << "no control is named " << name.toStdString();
    return found;
}

}  // namespace brevix::testing
