#include "clipboard.h"

namespace brevix::win32 {

namespace {

// Another program holds the clipboard only while it reads or writes it: a few tries over about
// a fifth of a second are enough, and the user is not kept waiting longer.
constexpr int kOpenAttempts = 10;
constexpr auto kOpenRetryGap = std::chrono::milliseconds(20);

}  // namespace

bool open_retrying(Clipboard& clipboard, std::optional<OpenClipboardGuard>& guard,
                   const ClipboardWait& wait) {
    for (int attempt = 1;; ++attempt) {
        guard.emplace(clipboard);
        if (guard->is_open()) return true;
        guard.reset();
        if (attempt == kOpenAttempts) return false;
        if (wait) wait(kOpenRetryGap);
    }
}

}  // namespace brevix::win32
