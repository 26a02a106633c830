#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <memory>
#include <string>
#include <thread>

#include "input_event.h"

namespace brevix::x11 {

// Observes the key, button and focus events of every client through the RECORD extension. The
// blocking XRecordEnableContext runs on a thread of its own that only queues what it sees.
class RecordListener final {
public:
    // Returns null and sets `error` when RECORD is missing or the display cannot be opened.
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
    std::thread thread_;
};

}  // namespace brevix::x11
