#pragma once
#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

namespace brevix::x11 {

// One format of a selection's contents.
struct SelectionItem {
    Atom target = None;
    Atom type = None;
    int format = 8;
    // As Xlib hands it over: for format 32 one long per item.
    std::vector<unsigned char> bytes;
};

// Contents larger than this are not kept whole in memory; the clipboard is then left alone.
constexpr std::size_t kMostKept = 64u << 20;

// The bytes one unit of a property of `format` takes in Xlib's memory.
inline std::size_t unit_size(int format) {
    return format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
}

}  // namespace brevix::x11
