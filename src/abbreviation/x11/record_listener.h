#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "input_event.h"

namespace brevix::x11 {

// Observes the key, button and focus events of every client through the RECORD extension. The
// blocking XRecordEnableContext runs on a thread of its own that only queues what it sees.
class RecordListener final {
public:
    // Returns once events are being observed; null with `error` set when RECORD is missing, the display
    // cannot be opened or recording does not begin.
    static std::unique_ptr<RecordListener> start(const std::string& display_name, InputEventQueue& queue,
                                                 std::string& error);
    ~RecordListener();

    RecordListener(const RecordListener&) = delete;
    RecordListener& operator=(const RecordListener&) = delete;

private:
    RecordListener(Display* control, Display* data, XRecordContext context, InputEventQueue& queue);
    static void on_intercept(XPointer self, XRecordInterceptData* data);
    void run();

    Display* control_;
    Display* data_;
    XRecordContext context_;
    InputEventQueue& queue_;
    std::mutex started_mutex_;
    std::condition_variable started_changed_;
    bool started_ = false;
    std::thread thread_;
};

}  // namespace brevix::x11
