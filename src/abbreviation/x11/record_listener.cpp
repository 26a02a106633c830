/*
 * Watches key, button and focus events across the X server's clients and turns them into
 * InputEvent entries on a queue. Two connections are needed: one creates and ends the RECORD
 * context, while the other is tied up by the blocking recording call on the listener's thread. The
 * callback runs on that thread, and its start-of-data call wakes the starter through a flag
 * guarded by a mutex. Destruction ends the recording over the free connection and then joins the
 * thread, so the queue must outlive the listener.
 */
#include "record_listener.h"

#include <X11/Xproto.h>

namespace brevix::x11 {

std::string record_missing_text() {
    return "The X server lacks the RECORD extension, which is needed to watch typed shortcuts.";
}

Result<std::unique_ptr<RecordListener>> RecordListener::start(const std::string& display_name,
                                                              InputEventQueue& queue,
                                                              std::chrono::milliseconds deadline) {
    DisplayHandle control(XOpenDisplay(display_name.c_str()));
    DisplayHandle data(control ? XOpenDisplay(display_name.c_str()) : nullptr);
    if (!control || !data) return fail("Cannot connect to the X display \"" + display_name + "\".");
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(control.get(), &major, &minor)) return fail(record_missing_text());
    const XMemory<XRecordRange> keys(XRecordAllocRange());
    const XMemory<XRecordRange> focus(XRecordAllocRange());
    if (!keys || !focus) return fail("The keyboard watcher could not be prepared (out of memory).");
    // The range is inclusive and goes by event number: KeyPress is 2 and ButtonPress is 4, so
    // KeyRelease, 3, is recorded as well.
    keys->device_events.first = KeyPress;
    keys->device_events.last = ButtonPress;
    // Focus changes do not come from a device but are sent to clients, so they are asked for as
    // delivered events.
    focus->delivered_events.first = FocusIn;
    focus->delivered_events.last = FocusOut;
    XRecordRange* ranges[2] = {keys.get(), focus.get()};
    XRecordClientSpec clients = XRecordAllClients;
    XRecordContext context = XRecordCreateContext(control.get(), 0, &clients, 1, ranges, 2);
    // The context is made on one connection and enabled on another, so the server must have
    // processed its creation before the thread starts.
    XSync(control.get(), False);
    if (!context) return fail("The X server refused to let key presses be watched (RECORD context).");
    std::unique_ptr<RecordListener> listener(
        new RecordListener(std::move(control), std::move(data), context, queue));
    listener->thread_ = std::thread([raw = listener.get()] { raw->run(); });
    std::unique_lock lock(listener->started_mutex_);
    // The predicate covers a recording that began before this wait as well as spurious wakeups. On
    // a timeout the listener is destroyed on return, which disables the context and joins the
    // thread.
    if (!listener->started_changed_.wait_for(lock, deadline, [&] { return listener->started_; })) {
        lock.unlock();
        return fail("The X server did not begin reporting key presses (RECORD).");
    }
    lock.unlock();
    return listener;
}

// The members are set in the order the class declares them, so control_ already holds the
// connection when context_ takes its pointer. Destruction runs the other way, and the context is
// freed before that connection closes.
RecordListener::RecordListener(DisplayHandle control, DisplayHandle data, XRecordContext context,
                               InputEventQueue& queue)
    : control_(std::move(control)),
      data_(std::move(data)),
      context_(control_.get(), context),
      queue_(queue) {}

RecordListener::~RecordListener() {
    // Disabling must go over a connection other than the one blocked in XRecordEnableContext.
    XRecordDisableContext(control_.get(), context_.get());
    XSync(control_.get(), False);
    if (thread_.joinable()) thread_.join();
}

void RecordListener::run() {
    // Blocks until the context is disabled, calling on_intercept on this thread for what arrives
    // meanwhile.
    XRecordEnableContext(data_.get(), context_.get(), &RecordListener::on_intercept,
                         reinterpret_cast<XPointer>(this));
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
    // RECORD counts data_len in units of four bytes, so a 32-byte xEvent needs at least 8 of them.
    // Shorter data is not read as an event.
    if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
        const auto* event = reinterpret_cast<const xEvent*>(data->data);
        InputEvent queued{InputEvent::Kind::kKeyPress};
        bool wanted = true;
        // The top bit of the type marks an event sent by a client with XSendEvent; masking it off
        // leaves the event number.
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
            case FocusOut: {
                const bool in = (event->u.u.type & 0x7f) == FocusIn;
                const int detail = event->u.u.detail;
                // A grab (Brevix's own during an insertion, a menu's) moves no caret. The ancestors
                // the focus passes on its way are told too (virtual details); only where it lands counts.
                const int mode = event->u.focus.mode;
                wanted = (mode == NotifyNormal || mode == NotifyWhileGrabbed) &&
                         !(in && (detail == NotifyVirtual || detail == NotifyNonlinearVirtual));
                queued.kind = in ? InputEvent::Kind::kFocusIn : InputEvent::Kind::kFocusOut;
                // While a grab lasts the keys go to the client that holds it, not to the focus.
                if (!in && mode == NotifyGrab) {
                    wanted = true;
                    queued.kind = InputEvent::Kind::kGrabStart;
                } else if (in && mode == NotifyUngrab) {
                    wanted = true;
                    queued.kind = InputEvent::Kind::kGrabEnd;
                }
                queued.window = static_cast<std::uint32_t>(event->u.focus.window);
                queued.while_grabbed = mode == NotifyWhileGrabbed;
                break;
            }
            default:
                wanted = false;
        }
        if (wanted) {
            // The detail field depends on the event: a keycode for keys, the button number for
            // ButtonPress, the focus detail for focus events.
            queued.keycode = event->u.u.detail;
            queued.state = event->u.keyButtonPointer.state;
            listener->queue_.push(queued);
        }
    }
    // The callback owns the data, so it is freed for every category, including those that queue
    // nothing.
    XRecordFreeData(data);
}

}  // namespace brevix::x11
