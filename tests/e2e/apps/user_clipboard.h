#pragma once
#include <memory>
#include <optional>
#include <string>

#include "xvfb_session.h"

namespace brevix::e2e {

// What a user has copied: one format (an X selection target such as UTF8_STRING or image/png) and its bytes.
struct ClipboardContent {
    std::string target;
    std::string bytes;
};

// The CLIPBOARD selection as the user's own copy: owned by an xclip process, as by any other program.
class UserClipboard final {
public:
    explicit UserClipboard(const XvfbSession& session) : session_(session) {}
    ~UserClipboard();

    // Copies `content` and waits until the clipboard gives it back.
    bool copy(const ClipboardContent& content);
    // The bytes the clipboard's owner gives for `target` now; nothing when no one answers.
    std::optional<std::string> read(const std::string& target) const;

private:
    const XvfbSession& session_;
    std::unique_ptr<ChildProcess> owner_;
    int copies_ = 0;
};

}  // namespace brevix::e2e
