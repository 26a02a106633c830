#pragma once
#include <QKeySequence>
#include <functional>
#include <memory>

#include "base/result.h"

namespace brevix {

// One chord taken system-wide, whatever window has the focus. Made, used and destroyed on the UI thread.
class GlobalHotkey {
public:
    virtual ~GlobalHotkey() = default;
    // Takes `chord` system-wide in place of any chord held before; `pressed` runs on the UI (Qt) thread
    // each time it is pressed. A chord another program holds fails in plain words naming the chord, and
    // so does a chord that cannot be a global hotkey (no key, or a key the keyboard lacks). After a
    // failure the chord held before, if any, is still held.
    virtual Result<> set(const QKeySequence& chord, std::function<void()> pressed) = 0;
    // Lets the chord go; also done by the destructor.
    virtual void clear() = 0;
};

// The platform's hotkey.
std::unique_ptr<GlobalHotkey> make_global_hotkey();

}  // namespace brevix
