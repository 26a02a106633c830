#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clipboard.h"

namespace brevix::win32::testing {

// A clipboard in memory that keeps the order of its formats, can be held by "another program" for
// a number of tries, and has formats that its owner renders only when asked.
class FakeClipboard final : public Clipboard {
public:
    struct Entry {
        UINT format = 0;
        Bytes bytes;
        // Offered without data: its owner is asked for it at the first read.
        bool on_request = false;
    };

    std::vector<Entry> entries;
    // Brevix owns the contents after its empty(); another program after a copy().
    bool ours = false;
    int busy_opens = 0;
    int opens = 0;
    bool is_open = false;
    int owner_asked = 0;

    // What another program copies.
    void copy(std::vector<Entry> contents) {
        entries = std::move(contents);
        ours = false;
    }
    const Entry* find(UINT format) const {
        for (const Entry& e : entries) {
            if (e.format == format) return &e;
        }
        return nullptr;
    }

    bool open() override {
        ++opens;
        if (busy_opens > 0) {
            --busy_opens;
            return false;
        }
        is_open = true;
        return true;
    }
    void close() override { is_open = false; }
    std::vector<UINT> formats() override {
        std::vector<UINT> out;
        for (const Entry& e : entries) out.push_back(e.format);
        return out;
    }
    std::optional<Bytes> read(UINT format) override {
        for (Entry& e : entries) {
            if (e.format != format) continue;
            if (e.on_request) {
                ++owner_asked;
                e.on_request = false;
                e.bytes = Bytes{'r', 'e', 'n', 'd', 'e', 'r', 'e', 'd'};
            }
            return e.bytes;
        }
        return std::nullopt;
    }
    bool empty() override {
        if (!is_open) return false;
        entries.clear();
        ours = true;
        return true;
    }
    bool write(UINT format, const Bytes& bytes) override {
        for (Entry& e : entries) {
            if (e.format == format) {
                e.bytes = bytes;
                e.on_request = false;
                return true;
            }
        }
        entries.push_back({format, bytes, false});
        return true;
    }
    bool offer(UINT format) override {
        entries.push_back({format, {}, true});
        return true;
    }
    UINT format_id(const wchar_t* name) override {
        const auto found = registered.find(name);
        if (found != registered.end()) return found->second;
        const UINT id = 0xC000 + static_cast<UINT>(registered.size());
        registered.emplace(name, id);
        return id;
    }
    bool owned() override { return ours; }

    std::map<std::wstring, UINT> registered;
};

}  // namespace brevix::win32::testing
