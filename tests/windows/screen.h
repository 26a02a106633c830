#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevix::windows_e2e {

// One picture of the whole X screen that wine draws on, taken from outside wine as a user sees it.
class Screenshot final {
public:
    // Null when the picture could not be taken or read.
    static std::optional<Screenshot> take();

    int width() const { return width_; }
    int height() const { return height_; }
    // "#rrggbb" of the pixel at screen coordinates, or "" outside the picture.
    std::string colour(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};

}  // namespace brevix::windows_e2e
