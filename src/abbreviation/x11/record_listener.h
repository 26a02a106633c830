#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "input_event.h"
#include "x_handles.h"

namespace brevix::x11 {

// What the user is told when the X server has no RECORD extension.
std::string record_missing_text();

// Observes the key, button and focus events of every client through the RECORD extension. The
// blocking XRecordEnableContext runs on a thread of its own that only queues what it sees.
class RecordListener final {
public:
    // Returns once events are being observed; fails when RECORD is missing, the display cannot be
    // opened or recording does not begin within `deadline`.
    static Result<std::unique_ptr<RecordListener>> start(const std::string& display_name,
                                                         InputEventQueue& queue,
                                                         std::chrono::milliseconds deadline);
    ~RecordListener();

    RecordListener(const RecordListener&) = delete;
    RecordListener& operator=(const RecordListener&) = delete;

private:
    // A RECORD context, freed over the connection that made it.
    class Context final {
    public:
        Context(Display* display, XRecordContext context) : display_(display), context_(context) {}
        ~Context() {
            if (context_) XRecordFreeContext(display_, context_);
        }
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;
        XRecordContext get() const { return context_; }

    private:
        Display* display_;
        XRecordContext context_;
    };

    RecordListener(DisplayHandle control, DisplayHandle data, XRecordContext context, InputEventQueue& queue);
    static void on_intercept(XPointer self, XRecordInterceptData* data);
    void run();

    DisplayHandle control_;
    DisplayHandle data_;
    Context context_;
    InputEventQueue& queue_;
    std::mutex started_mutex_;
    std::condition_variable started_changed_;
    bool started_ = false;
    std::thread thread_;
};

}  // namespace brevix::x11
