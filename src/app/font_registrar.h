#pragma once
#include <memory>
#include <string>

namespace brevix {

// Registers font files for this process alone, so widgets find their families by name.
// Kept free of Qt so the Windows implementation builds and is tested with the cross-compiler.
class FontRegistrar {
public:
    virtual ~FontRegistrar() = default;
    // Returns the number of fonts added from the file; 0 means the registration failed.
    // Throws std::runtime_error when this system offers no private registration at all.
    virtual int add_private_font(const std::string& utf8_path) = 0;
    // Tells every top-level window that the set of fonts changed; must not stall on a hung window.
    virtual void announce_font_change() = 0;
};

std::unique_ptr<FontRegistrar> make_font_registrar();

}  // namespace brevix
