#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brevix::win32 {

using Bytes = std::vector<unsigned char>;

// The Windows clipboard as the paste path uses it; tests hand in a fake. Every call but open(),
// format_id() and owned() needs the clipboard open, except write() while answering a request to
// render a format that was offered.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    virtual bool open() = 0;
    virtual void close() = 0;
    // The formats on the clipboard, in the order their owner put them there.
    virtual std::vector<UINT> formats() = 0;
    // A format's bytes; an owner that renders on request is asked for them. Null when the format
    // cannot be read or is not kept in memory that can be copied.
    virtual std::optional<Bytes> read(UINT format) = 0;
    // Empties the clipboard and makes Brevix its owner.
    virtual bool empty() = 0;
    virtual bool write(UINT format, const Bytes& bytes) = 0;
    // Announces a format whose bytes Brevix gives only when a program asks for them.
    virtual bool offer(UINT format) = 0;
    // The id of a registered format, registering it if need be; 0 on failure.
    virtual UINT format_id(const wchar_t* name) = 0;
    // Whether what is on the clipboard is still what Brevix put there.
    virtual bool owned() = 0;
};

// The clipboard held open for as long as this lives.
class OpenClipboardGuard final {
public:
    explicit OpenClipboardGuard(Clipboard& clipboard) : clipboard_(clipboard), open_(clipboard.open()) {}
    ~OpenClipboardGuard() {
        if (open_) clipboard_.close();
    }
    OpenClipboardGuard(const OpenClipboardGuard&) = delete;
    OpenClipboardGuard& operator=(const OpenClipboardGuard&) = delete;

    bool is_open() const { return open_; }

private:
    Clipboard& clipboard_;
    bool open_;
};

// Waits a moment while another program holds the clipboard; it must keep answering requests to render
// (the reader thread pumps its messages there).
using ClipboardWait = std::function<void(std::chrono::milliseconds)>;

// Opens the clipboard into `guard`, trying again a few times over about a fifth of a second while
// another program holds it; false when it stays held.
bool open_retrying(Clipboard& clipboard, std::optional<OpenClipboardGuard>& guard, const ClipboardWait& wait);

}  // namespace brevix::win32
