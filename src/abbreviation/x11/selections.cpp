#include "selections.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <future>

#include "abbreviation/utf8.h"

namespace brevix::x11 {

namespace {

// Contents larger than this are not kept whole in memory; the clipboard is then left alone.
constexpr std::size_t kMostKept = 64u << 20;

std::size_t unit_size(int format) {
    return format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
}

// STRING is Latin-1 by definition.
std::string latin1_of(const std::u32string& text) {
    std::string out;
    for (char32_t ch : text) out += ch < 0x100 ? static_cast<char>(ch) : '?';
    return out;
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

Result<std::unique_ptr<Selections>> Selections::open(const std::string& display_name,
                                                     const Deadlines& deadlines) {
    DisplayHandle display(XOpenDisplay(display_name.c_str()));
    if (!display) return fail("Cannot connect to the X display \"" + display_name + "\".");
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return fail("The clipboard could not be prepared (no event descriptor).");
    std::unique_ptr<Selections> selections(new Selections(std::move(display), deadlines));
    selections->wake_fd_ = wake;
    selections->thread_ = std::thread([raw = selections.get()] { raw->run(); });
    return selections;
}

Selections::Selections(DisplayHandle display, const Deadlines& deadlines)
    : display_(std::move(display)), deadlines_(deadlines) {
    Display* d = display_.get();
    connection_trap_.emplace(d);
    const Window root = DefaultRootWindow(d);
    window_ = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, window_, PropertyChangeMask);
    const char* names[] = {"CLIPBOARD",
                           "PRIMARY",
                           "TARGETS",
                           "MULTIPLE",
                           "TIMESTAMP",
                           "INCR",
                           "UTF8_STRING",
                           "TEXT",
                           "text/plain;charset=utf-8",
                           "x-kde-passwordManagerHint",
                           "BREVIX_SELECTION",
                           "BREVIX_TIME"};
    Atom atoms[12] = {};
    XInternAtoms(d, const_cast<char**>(names), 12, False, atoms);
    selection_atoms_[0] = atoms[0];
    selection_atoms_[1] = atoms[1];
    targets_ = atoms[2];
    multiple_ = atoms[3];
    timestamp_ = atoms[4];
    incr_ = atoms[5];
    utf8_ = atoms[6];
    text_ = atoms[7];
    plain_utf8_ = atoms[8];
    password_hint_ = atoms[9];
    property_ = atoms[10];
    time_property_ = atoms[11];
    long max_request = XExtendedMaxRequestSize(d);
    if (max_request == 0) max_request = XMaxRequestSize(d);
    max_chunk_ = std::min<std::size_t>(256u << 10, static_cast<std::size_t>(max_request) * 4 - 1024);
    XSync(d, False);
}

Selections::~Selections() {
    // What Brevix holds of the user's would go with its connection; a clipboard manager can keep it.
    call<bool>([this] {
        hand_over();
        return true;
    });
    {
        std::lock_guard lock(tasks_mutex_);
        quitting_ = true;
    }
    const std::uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
        // The thread still ends at its next event; nothing else can be done here.
    }
    if (thread_.joinable()) thread_.join();
    close(wake_fd_);
    XDestroyWindow(display_.get(), window_);
    connection_trap_.reset();
}

void Selections::post(std::function<void()> task) {
    {
        std::lock_guard lock(tasks_mutex_);
        tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
        // An eventfd write fails only when its counter is full, and then the thread is awake anyway.
    }
}

template <typename T>
T Selections::call(std::function<T()> task) {
    std::promise<T> promise;
    std::future<T> future = promise.get_future();
    post([&] { promise.set_value(task()); });
    return future.get();
}

Result<> Selections::lend(const std::u32string& text) {
    return call<Result<>>([&] { return do_lend(text); });
}

void Selections::expect_fetch() {
    call<bool>([&] {
        fetched_ = false;
        other_format_asked_ = false;
        return true;
    });
}

void Selections::expect_formats_query() {
    call<bool>([&] {
        formats_asked_ = false;
        return true;
    });
}

Served Selections::serve(Clock::time_point until, ServeUntil what) {
    return call<Served>([&] {
        serve_until(
            [&] {
                switch (what) {
                    case ServeUntil::kDeadline:
                        return false;
                    case ServeUntil::kFetch:
                        return fetched_;
                    case ServeUntil::kFetchOrOtherFormat:
                        return fetched_ || other_format_asked_;
                    case ServeUntil::kFetchOrFormatsQuery:
                        return fetched_ || formats_asked_;
                }
                return false;
            },
            until);
        return Served{fetched_, other_format_asked_, formats_asked_, last_request_};
    });
}

void Selections::give_back() {
    call<bool>([&] {
        do_give_back();
        return true;
    });
}

std::u32string Selections::clipboard_text(Clock::duration wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    return call<std::u32string>([&] { return do_clipboard_text(deadline); });
}

std::optional<std::u32string> Selections::text_of(const Item& item) const {
    if (item.format != 8) return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size());
    if (item.type == utf8_ || item.type == plain_utf8_) return utf32_of(bytes);
    if (item.type == XA_STRING) {
        std::u32string text;
        for (const char byte : bytes) text.push_back(static_cast<unsigned char>(byte));
        return text;
    }
    return std::nullopt;
}

std::u32string Selections::do_clipboard_text(Clock::time_point deadline) {
    Display* d = display_.get();
    const Atom clipboard = selection_atoms_[0];
    const Atom wanted[] = {utf8_, XA_STRING, text_};
    const Window owner = XGetSelectionOwner(d, clipboard);
    if (owner == None) return {};
    if (owner == window_ && held_[0].ours) {
        // Brevix serves what it gave back itself: a request to its own window would wait on this thread.
        for (const Atom target : wanted) {
            for (const Item& item : held_[0].items) {
                if (item.target != target) continue;
                if (auto text = text_of(item)) return *text;
            }
        }
        return {};
    }
    for (const Atom target : wanted) {
        if (Clock::now() >= deadline) break;
        // An owner that offers no text (an image) refuses the request; the clipboard stays its own.
        const std::optional<Item> item = convert(clipboard, target, deadline);
        if (!item) continue;
        if (auto text = text_of(*item)) return *text;
    }
    return {};
}

void Selections::run() {
    Display* d = display_.get();
    for (;;) {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(tasks_mutex_);
            if (quitting_) break;
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) task();
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            handle(event);
        }
        XFlush(d);

        const auto now = Clock::now();
        std::erase_if(transfers_, [&](const Transfer& t) { return t.deadline <= now; });
        int timeout = -1;
        for (const auto& transfer : transfers_) {
            const int left = milliseconds_until(transfer.deadline);
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            if (read(wake_fd_, &count, sizeof count) < 0) count = 0;
        }
    }
}

void Selections::wait_readable(Clock::time_point deadline) {
    pollfd fd{ConnectionNumber(display_.get()), POLLIN, 0};
    poll(&fd, 1, milliseconds_until(deadline));
}

bool Selections::pump(const std::function<bool(const XEvent&)>& done, Clock::time_point deadline) {
    Display* d = display_.get();
    XFlush(d);
    for (;;) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            if (done && done(event)) return true;
            handle(event);
        }
        if (Clock::now() >= deadline) return false;
        wait_readable(deadline);
    }
}

int Selections::index_of(Atom selection) const {
    if (selection == selection_atoms_[0]) return 0;
    if (selection == selection_atoms_[1]) return 1;
    return -1;
}

Time Selections::server_time() {
    Display* d = display_.get();
    XChangeProperty(d, window_, time_property_, XA_STRING, 8, PropModeAppend, nullptr, 0);
    Time time = CurrentTime;
    pump(
        [&](const XEvent& event) {
            if (event.type != PropertyNotify || event.xproperty.window != window_ ||
                event.xproperty.atom != time_property_)
                return false;
            time = event.xproperty.time;
            return true;
        },
        Clock::now() + deadlines_.owner_answer);
    return time;
}

bool Selections::read_property(Atom property, Item& item, Clock::time_point deadline) {
    Display* d = display_.get();
    auto read_once = [&](Atom& type, int& format, std::vector<unsigned char>& bytes) {
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, window_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) != Success) {
            return false;
        }
        const XMemory<unsigned char> owned(data);
        if (data) {
            bytes.assign(data, data + count * unit_size(format ? format : 8));
        } else {
            bytes.clear();
        }
        return true;
    };
    std::vector<unsigned char> bytes;
    if (!read_once(item.type, item.format, bytes)) return false;
    if (item.type != incr_) {
        item.bytes = std::move(bytes);
        return true;
    }
    // Large contents come in pieces: each deletion of the property asks for the next one.
    item.bytes.clear();
    for (;;) {
        const bool arrived = pump(
            [&](const XEvent& event) {
                return event.type == PropertyNotify && event.xproperty.window == window_ &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
            },
            deadline);
        if (!arrived) return false;
        Atom type = None;
        int format = 8;
        if (!read_once(type, format, bytes)) return false;
        if (bytes.empty()) return true;
        item.type = type;
        item.format = format;
        if (item.bytes.size() + bytes.size() > kMostKept) return false;
        item.bytes.insert(item.bytes.end(), bytes.begin(), bytes.end());
        deadline = Clock::now() + deadlines_.owner_answer;
    }
}

std::optional<Selections::Item> Selections::convert(Atom selection, Atom target, Clock::time_point deadline) {
    Display* d = display_.get();
    XDeleteProperty(d, window_, property_);
    XConvertSelection(d, selection, target, property_, window_, CurrentTime);
    Atom answered = None;
    const bool replied = pump(
        [&](const XEvent& event) {
            if (event.type != SelectionNotify || event.xselection.requestor != window_ ||
                event.xselection.selection != selection)
                return false;
            answered = event.xselection.property;
            return true;
        },
        deadline);
    if (!replied || answered == None) return std::nullopt;
    Item item;
    item.target = target;
    if (!read_property(answered, item, deadline)) return std::nullopt;
    return item;
}

Result<Selections::Kept> Selections::keep(int index) {
    Display* d = display_.get();
    const Atom selection = selection_atoms_[index];
    const Window owner = XGetSelectionOwner(d, selection);
    if (owner == None) return Kept{false, {}};
    if (owner == window_ && held_[index].ours) return Kept{true, held_[index].items};

    const char* name = index == 0 ? "clipboard" : "primary selection";
    const auto targets = convert(selection, targets_, Clock::now() + deadlines_.owner_answer);
    if (!targets || targets->format != 32) {
        return fail(std::string("The program that holds the ") + name +
                    " did not say what it holds, so Brevix could not keep a copy.");
    }
    std::vector<Atom> wanted;
    const auto* atoms = reinterpret_cast<const long*>(targets->bytes.data());
    const std::size_t count = targets->bytes.size() / sizeof(long);
    const char* skipped[] = {"DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS", "ATOM_PAIR"};
    Atom skipped_atoms[5] = {};
    XInternAtoms(d, const_cast<char**>(skipped), 5, False, skipped_atoms);
    for (std::size_t i = 0; i < count; ++i) {
        const Atom atom = static_cast<Atom>(atoms[i]);
        if (atom == None || atom == targets_ || atom == multiple_ || atom == timestamp_) continue;
        if (std::find(std::begin(skipped_atoms), std::end(skipped_atoms), atom) != std::end(skipped_atoms))
            continue;
        if (std::find(wanted.begin(), wanted.end(), atom) == wanted.end()) wanted.push_back(atom);
    }
    Kept kept{true, {}};
    std::size_t total = 0;
    for (Atom target : wanted) {
        // An owner may refuse some formats it lists; the others are kept.
        auto item = convert(selection, target, Clock::now() + deadlines_.owner_answer);
        if (!item) continue;
        total += item->bytes.size();
        if (total > kMostKept)
            return fail(std::string("The ") + name + " holds more than Brevix can keep a copy of.");
        kept.items.push_back(std::move(*item));
    }
    return kept;
}

Result<> Selections::do_lend(const std::u32string& text) {
    Display* d = display_.get();
    for (int i = 0; i < 2; ++i) {
        Result<Kept> kept = keep(i);
        if (!kept) {
            kept_[0].reset();
            kept_[1].reset();
            return fail(kept.error());
        }
        kept_[i] = std::move(*kept);
    }
    const std::string utf8 = utf8_of(text);
    const std::string latin1 = latin1_of(text);
    auto item = [](Atom target, Atom type, const std::string& bytes) {
        return Item{target, type, 8, std::vector<unsigned char>(bytes.begin(), bytes.end())};
    };
    std::vector<Item> items{item(utf8_, utf8_, utf8), item(plain_utf8_, plain_utf8_, utf8),
                            item(text_, utf8_, utf8), item(XA_STRING, XA_STRING, latin1),
                            // Clipboard managers leave out of their history what is marked so.
                            item(password_hint_, password_hint_, "secret")};
    const Time time = server_time();
    for (int i = 0; i < 2; ++i) {
        held_[i] = Held{true, time, items};
        XSetSelectionOwner(d, selection_atoms_[i], window_, time);
    }
    for (int i = 0; i < 2; ++i) {
        if (XGetSelectionOwner(d, selection_atoms_[i]) != window_) {
            lending_ = true;
            do_give_back();
            return fail("Brevix could not take the clipboard to paste the text.");
        }
    }
    lending_ = true;
    fetched_ = false;
    return {};
}

void Selections::serve_until(const std::function<bool()>& done, Clock::time_point deadline) {
    Display* d = display_.get();
    XFlush(d);
    while (!done() && Clock::now() < deadline) {
        if (!XPending(d)) wait_readable(deadline);
        while (!done() && XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            handle(event);
        }
    }
}

void Selections::do_give_back() {
    Display* d = display_.get();
    const Time time = server_time();
    for (int i = 0; i < 2; ++i) {
        if (!kept_[i]) continue;
        // Another program took the selection meanwhile: its contents are newer than the kept ones.
        if (held_[i].ours) {
            if (kept_[i]->had_owner) {
                held_[i] = Held{true, time, std::move(kept_[i]->items)};
                XSetSelectionOwner(d, selection_atoms_[i], window_, time);
            } else {
                held_[i] = Held{};
                XSetSelectionOwner(d, selection_atoms_[i], None, time);
            }
        }
        kept_[i].reset();
    }
    lending_ = false;
    XFlush(d);
}

void Selections::hand_over() {
    if (!held_[0].ours || held_[0].items.empty()) return;
    Display* d = display_.get();
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    if (XGetSelectionOwner(d, manager) == None) return;
    const Atom save_targets = XInternAtom(d, "SAVE_TARGETS", False);
    XConvertSelection(d, manager, save_targets, property_, window_, CurrentTime);
    // The manager fetches every format, then answers.
    pump(
        [&](const XEvent& event) {
            return event.type == SelectionNotify && event.xselection.selection == manager;
        },
        Clock::now() + deadlines_.hand_over);
}

void Selections::handle(const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            serve(event.xselectionrequest);
            break;
        case SelectionClear: {
            const int index = index_of(event.xselectionclear.selection);
            if (index < 0 || event.xselectionclear.window != window_) break;
            held_[index] = Held{};
            if (lending_) kept_[index].reset();
            break;
        }
        case PropertyNotify:
            if (event.xproperty.state == PropertyDelete && event.xproperty.window != window_)
                continue_transfer(event.xproperty);
            break;
        default:
            break;
    }
}

bool Selections::write_item(Window requestor, Atom property, const Item& item) {
    Display* d = display_.get();
    const std::size_t unit = unit_size(item.format);
    if (item.bytes.size() > max_chunk_) {
        XSelectInput(d, requestor, PropertyChangeMask);
        const long size = static_cast<long>(item.bytes.size());
        XChangeProperty(d, requestor, property, incr_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        transfers_.push_back({requestor, property, item, 0, Clock::now() + deadlines_.transfer});
        return true;
    }
    XChangeProperty(d, requestor, property, item.type, item.format, PropModeReplace, item.bytes.data(),
                    static_cast<int>(item.bytes.size() / unit));
    return true;
}

void Selections::continue_transfer(const XPropertyEvent& event) {
    auto it = std::find_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
        return t.requestor == event.window && t.property == event.atom;
    });
    if (it == transfers_.end()) return;
    Display* d = display_.get();
    const std::size_t unit = unit_size(it->item.format);
    const std::size_t left = it->item.bytes.size() - it->offset;
    const std::size_t chunk = std::min(left, max_chunk_ / unit * unit);
    XChangeProperty(d, it->requestor, it->property, it->item.type, it->item.format, PropModeAppend,
                    it->item.bytes.data() + it->offset, static_cast<int>(chunk / unit));
    if (chunk == 0) {
        XSelectInput(d, it->requestor, NoEventMask);
        transfers_.erase(it);
        return;
    }
    it->offset += chunk;
    it->deadline = Clock::now() + deadlines_.transfer;
}

void Selections::serve(const XSelectionRequestEvent& request) {
    Display* d = display_.get();
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = d;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Clients older than the conventions leave the property out.
    const Atom property = request.property == None ? request.target : request.property;
    const int index = index_of(request.selection);
    if (index >= 0 && held_[index].ours && request.owner == window_) {
        const Held& held = held_[index];
        if (request.target == targets_) {
            if (lending_) formats_asked_ = true;
            std::vector<long> atoms{static_cast<long>(targets_), static_cast<long>(timestamp_)};
            for (const auto& item : held.items) atoms.push_back(static_cast<long>(item.target));
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
            reply.property = property;
        } else if (request.target == timestamp_) {
            const long since = static_cast<long>(held.since);
            XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&since), 1);
            reply.property = property;
        } else {
            bool held_target = false;
            for (const auto& item : held.items) {
                if (item.target != request.target) continue;
                held_target = true;
                if (write_item(request.requestor, property, item)) reply.property = property;
                if (lending_ && item.target != password_hint_) fetched_ = true;
                break;
            }
            if (lending_ && !held_target && request.target != multiple_) other_format_asked_ = true;
        }
    }
    last_request_ = Clock::now();
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

}  // namespace brevix::x11
