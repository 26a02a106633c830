#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "abbreviation/service_base.h"

namespace brevix::wayland {

class InputMethodSession;

// The service on a Wayland compositor that offers the input-method (v2) and virtual-keyboard (v1)
// protocols: it reaches the native Wayland programs whose text fields take input methods. A worker
// thread handles the compositor's events, feeds the matcher, performs the replacements and reports
// them.
class WaylandAbbreviationService final : public ServiceBase {
public:
    WaylandAbbreviationService();
    ~WaylandAbbreviationService() override;

    Result<> start() override;
    void stop() override;
    bool reaches_wayland_programs() const override { return true; }

private:
    void close();

    std::mutex start_mutex_;
    std::unique_ptr<InputMethodSession> session_;
    int wake_fd_ = -1;
    std::atomic<bool> stopping_ = false;
    std::thread worker_;
};

// True when WAYLAND_DISPLAY names a compositor that offers both protocols (and a seat).
bool compositor_offers_input_method();

}  // namespace brevix::wayland
