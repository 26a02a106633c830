#pragma once
#include <QLineEdit>
#include <QString>

namespace brevix {

// The search entry. While empty it shows a drawn magnifier and "Search shortcuts..." where typed text
// will start: the glyph is painted, not taken from a font that may lack it. Escape empties it.
class SearchEntry final : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEntry(QWidget* parent);

    static QString hint_text();
    // Where the magnifier is drawn, in the entry's coordinates.
    QRect icon_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect line_rect() const;
};

}  // namespace brevix
