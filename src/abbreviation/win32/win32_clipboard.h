#pragma once
#include <windows.h>

#include <functional>

#include "clipboard.h"
#include "win_handles.h"

namespace brevix::win32 {

// The real clipboard, opened for a hidden window of the calling thread, which becomes the owner of
// what Brevix puts there and answers WM_RENDERFORMAT while the thread pumps its messages.
class Win32Clipboard final : public Clipboard {
public:
    // Called for each format a program asks for that was offered.
    using Render = std::function<void(UINT format)>;

    Win32Clipboard();
    ~Win32Clipboard() override;
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;

    bool ready() const { return window_ != nullptr; }
    void set_render(Render render) { render_ = std::move(render); }

    bool open() override;
    void close() override;
    std::vector<UINT> formats() override;
    std::optional<Bytes> read(UINT format) override;
    bool empty() override;
    bool write(UINT format, const Bytes& bytes) override;
    bool offer(UINT format) override;
    UINT format_id(const wchar_t* name) override;
    bool owned() override;

private:
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    UniqueWindow window_;
    Render render_;
};

}  // namespace brevix::win32
