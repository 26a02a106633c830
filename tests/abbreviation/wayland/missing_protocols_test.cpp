/*
 * Starts the Wayland service where it cannot work and checks the error it gives. A small
 * compositor runs on a thread inside the test process, and the service is led to it through
 * environment variables, which belong to the whole process. They must therefore be set before the
 * service is made, and each test unsets WAYLAND_DISPLAY again.
 */
#include <gtest/gtest.h>
#include <wayland-server.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "abbreviation/service.h"
#include "abbreviation/wayland/wayland_abbreviation_service.h"

namespace brevix::wayland_test {
namespace {

// A compositor that offers a seat and nothing else, as GNOME's and KDE's offer neither protocol.
class BareCompositor final {
public:
    // The order matters: libwayland puts its socket in XDG_RUNTIME_DIR, so that is set first, and
    // the seat is announced before the thread starts dispatching. From then on the thread alone
    // uses the display until the destructor has joined it.
    BareCompositor() {
        char folder[] = "/tmp/brevix-bare-XXXXXX";
        runtime_dir_ = mkdtemp(folder) ? folder : "";
        setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        display_ = wl_display_create();
        const char* socket = wl_display_add_socket_auto(display_);
        socket_ = socket ? socket : "";
        wl_global_create(display_, &wl_seat_interface, 1, nullptr, &bind_seat);
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                // Waits at most 20 ms, which bounds how long the destructor waits for the loop to
                // notice stop_.
                wl_event_loop_dispatch(loop, 20);
                // Events for clients are buffered until flushed; without this a client could wait
                // for its answer for ever.
                wl_display_flush_clients(display_);
            }
        });
    }
    ~BareCompositor() {
        stop_ = true;
        // The display may be torn down only once the loop has stopped using it, and its clients go
        // before it.
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        std::error_code ignored;
        std::filesystem::remove_all(runtime_dir_, ignored);
    }
    const std::string& socket() const { return socket_; }

private:
    // The seat gets no request handlers, which suits only clients that send it no requests.
    static void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }

    std::string runtime_dir_;
    std::string socket_;
    wl_display* display_ = nullptr;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

TEST(WaylandWithoutTheProtocols, StartingFailsAndNamesWhatTheCompositorLacks) {
    BareCompositor compositor;
    ASSERT_FALSE(compositor.socket().empty());
    setenv("WAYLAND_DISPLAY", compositor.socket().c_str(), 1);
    EXPECT_FALSE(wayland::compositor_offers_input_method());
    auto service = make_wayland_abbreviation_service();
    ASSERT_NE(service, nullptr);
    const Result<> started = service->start();
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().find("input-method protocol"), std::string::npos) << started.error();
    EXPECT_NE(started.error().find("virtual-keyboard protocol"), std::string::npos) << started.error();
    EXPECT_EQ(started.error().find("seat"), std::string::npos) << "the seat is there: " << started.error();
    unsetenv("WAYLAND_DISPLAY");
}

TEST(WaylandWithoutTheProtocols, NoCompositorAndNoSessionAreToldApart) {
    // A session is named but no socket has that name, so the service is made and fails on start.
    // With the variable unset, below, no service is made at all.
    setenv("WAYLAND_DISPLAY", "brevix-no-such-compositor", 1);
    auto service = make_wayland_abbreviation_service();
    ASSERT_NE(service, nullptr);
    const Result<> started = service->start();
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().find("Cannot connect to the Wayland compositor"), std::string::npos)
        << started.error();
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(make_wayland_abbreviation_service(), nullptr) << "no Wayland session, no Wayland service";
}

}  // namespace
}  // namespace brevix::wayland_test
