#include "record_listener.h"

#include <X11/Xproto.h>

namespace brevix::x11 {

std::unique_ptr<RecordListener> RecordListener::start(const std::string& display_name, InputEventQueue& queue,
                                                      std::string& error) {
    Display* control = XOpenDisplay(display_name.c_str());
    Display* data = control ? XOpenDisplay(display_name.c_str()) : nullptr;
    if (!control || !data) {
        if (control) XCloseDisplay(control);
        error = "Cannot connect to the X display \"" + display_name + "\".";
        return nullptr;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control, &major, &minor)) {
        XCloseDisplay(data);
        XCloseDisplay(control);
        error = "The X server lacks the RECORD extension, which is needed to watch typed shortcuts.";
        return nullptr;
    }
    XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->device_events.first = KeyPress;
    ranges[0]->device_events.last = ButtonPress;
    ranges[1]->delivered_events.first = FocusIn;
    ranges[1]->delivered_events.last = FocusOut;
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(control, 0, &clients, 1, ranges, 2);
    XFree(ranges[0]);
    XFree(ranges[1]);
    XSync(control, False);
    if (!context) {
        XCloseDisplay(data);
        XCloseDisplay(control);
        error = "The X server refused to let key presses be watched (RECORD context).";
        return nullptr;
    }
    std::unique_ptr<RecordListener> listener(new RecordListener(control, data, context, queue));
    listener->thread_ = std::thread([raw = listener.get()] { raw->run(); });
    std::unique_lock lock(listener->started_mutex_);
    if (!listener->started_changed_.wait_for(lock, std::chrono::seconds(5),
                                             [&] { return listener->started_; })) {
        lock.unlock();
        error = "The X server did not begin reporting key presses (RECORD).";
        return nullptr;
    }
    return listener;
}

RecordListener::RecordListener(Display* control, Display* data, XRecordContext context,
                               InputEventQueue& queue)
    : control_(control), data_(data), context_(context), queue_(queue) {}

RecordListener::~RecordListener() {
    // Disabling must go over a connection other than the one blocked in XRecordEnableContext.
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    if (thread_.joinable()) thread_.join();
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
}

void RecordListener::run() {
    XRecordEnableContext(data_, context_, &RecordListener::on_intercept, reinterpret_cast<XPointer>(this));
}

void RecordListener::on_intercept(XPointer self, XRecordInterceptData* data) {
    auto* listener = reinterpret_cast<RecordListener*>(self);
    if (data->category == XRecordStartOfData) {
        {
            std::lock_guard lock(listener->started_mutex_);
            listener->started_ = true;
        }
        listener->started_changed_.notify_all();
    }
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        InputEvent queued{InputEvent::Kind::kKeyPress};
        bool wanted = true;
        switch (event->u.u.type & 0x7f) {
            case KeyPress:
                queued.kind = InputEvent::Kind::kKeyPress;
                break;
            case KeyRelease:
                queued.kind = InputEvent::Kind::kKeyRelease;
                break;
            case ButtonPress:
                queued.kind = InputEvent::Kind::kButtonPress;
                break;
            case FocusIn:
            case FocusOut:
                // A grab (Brevix's own during an insertion, a menu's) moves no caret.
                wanted = event->u.focus.mode == NotifyNormal || event->u.focus.mode == NotifyWhileGrabbed;
                queued.kind = InputEvent::Kind::kFocusChange;
                break;
            default:
                wanted = false;
        }
        if (wanted) {
            queued.keycode = event->u.u.detail;
            queued.state = event->u.keyButtonPointer.state;
            listener->queue_.push(queued);
        }
    }
    XRecordFreeData(data);
}

}  // namespace brevix::x11
