#pragma once
#include <QObject>
#include <QString>

namespace brevix {

// A text value with a hook on every change; the search entry is bound to one.
class ObservableText final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const QString& text() const { return text_; }
    void set_text(const QString& text);

signals:
    void changed(const QString& text);

private:
    QString text_;
};

}  // namespace brevix
