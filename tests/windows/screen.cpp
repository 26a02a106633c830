/*
 * Takes a picture of the whole X screen into memory and looks up the colour of single pixels in
 * it. ImageMagick's import, run on the Unix side, writes a binary PPM into the Windows temp
 * folder, where it is parsed, copied into the object and deleted. Lookups then read memory alone,
 * so several points can be compared at the same instant.
 */
#include "screen.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "unix_command.h"

namespace brevix::windows_e2e {

std::optional<Screenshot> Screenshot::take() {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    const std::wstring path = std::wstring(dir) + L"brevix-screen.ppm";
    DeleteFileW(path.c_str());
    const std::string target = unix_path(path);
    if (target.empty() || run_unix("import -window root -depth 8 '" + target + "'") != 0) return std::nullopt;

    std::ifstream in(path.c_str(), std::ios::binary);
    std::string magic;
    int width = 0;
    int height = 0;
    int max = 0;
    in >> magic >> width >> height >> max;
    // The one whitespace byte that ends the header; left unread, it would shift every colour
    // channel by one.
    in.get();
    if (!in || magic != "P6" || width <= 0 || height <= 0 || max != 255) return std::nullopt;
    Screenshot shot;
    shot.width_ = width;
    shot.height_ = height;
    shot.rgb_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    in.read(reinterpret_cast<char*>(shot.rgb_.data()), static_cast<std::streamsize>(shot.rgb_.size()));
    if (!in) return std::nullopt;
    in.close();
    DeleteFileW(path.c_str());
    return shot;
}

std::string Screenshot::colour(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Rows run from the top, three bytes a pixel: at width 1280, (2, 1) starts at (1280 + 2) * 3 =
    // 3846.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    char out[8];
    std::snprintf(out, sizeof(out), "#%02x%02x%02x", rgb_[at], rgb_[at + 1], rgb_[at + 2]);
    return out;
}

}  // namespace brevix::windows_e2e
