#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <stdexcept>

#include "app/font_registrar.h"

namespace brevix {

namespace {

// Qt's application fonts are private to this process and go away with it.
class QtFontRegistrar final : public FontRegistrar {
public:
    int add_private_font(const std::string& utf8_path) override {
        if (!qGuiApp) throw std::runtime_error("fonts cannot be registered before the application exists");
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(utf8_path));
        if (id < 0) return 0;
        return static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
    }
    // Qt's own widgets see the new families at once; there is no one else to tell.
    void announce_font_change() override {}
};

}  // namespace

std::unique_ptr<FontRegistrar> make_font_registrar() {
    return std::make_unique<QtFontRegistrar>();
}

}  // namespace brevix
