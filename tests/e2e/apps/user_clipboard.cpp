#include "user_clipboard.h"

#include <fstream>

namespace brevix::e2e {

UserClipboard::~UserClipboard() = default;

bool UserClipboard::copy(const ClipboardContent& content) {
    owner_.reset();
    const std::string path = session_.directory() + "/copied-" + std::to_string(++copies_);
    {
        std::ofstream out(path, std::ios::binary);
        out << content.bytes;
        if (!out) return false;
    }
    // -quiet keeps xclip in the foreground, so it is ours to end; it serves until another client owns
    // the clipboard.
    owner_ =
        session_.launch({"xclip", "-quiet", "-selection", "clipboard", "-t", content.target, "-i", path});
    return owner_ && wait_until([&] { return read(content.target) == content.bytes; }, 10s);
}

std::optional<std::string> UserClipboard::read(const std::string& target) const {
    const auto result = run_program({"xclip", "-o", "-selection", "clipboard", "-t", target},
                                    {"DISPLAY=" + session_.display()}, 5s);
    if (!result || result->status != 0) return std::nullopt;
    return result->output;
}

}  // namespace brevix::e2e
