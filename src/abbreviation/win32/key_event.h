#pragma once
#include <cstdint>

namespace brevix::win32 {

// The parts of a low-level keyboard event that the reader needs, copied out of the hook.
struct KeyEvent {
    std::uint32_t vk = 0;
    // For VK_PACKET, the UTF-16 unit of the character.
    std::uint32_t scan = 0;
    // LLKHF_* flags.
    std::uint32_t flags = 0;

    bool is_up() const;
};

}  // namespace brevix::win32
