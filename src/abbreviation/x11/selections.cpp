/*
 * Lends the clipboard and primary selection to a text for pasting and afterwards restores what
 * they held. Public calls hand their work to the selection thread and block until it is done, so
 * the connection, the owned selections and kept_ are used there. Lending copies both selections
 * into kept_ before taking either; giving back offers those copies again, unless another program
 * has taken the selection meanwhile. Text for the clipboard comes from the owner, or from memory
 * when this connection is the owner.
 */
#include "selections.h"

#include <X11/Xatom.h>

#include "abbreviation/utf8.h"
#include "owned_selections.h"
#include "selection_connection.h"
#include "selection_reader.h"
#include "selection_thread.h"

namespace brevix::x11 {

namespace {

// STRING is Latin-1 by definition.
std::string latin1_of(const std::u32string& text) {
    std::string out;
    // One byte comes out per character: U+00E9 becomes the byte 0xE9, while U+20AC lies outside
    // Latin-1 and becomes a question mark.
    for (char32_t ch : text) out += ch < 0x100 ? static_cast<char>(ch) : '?';
    return out;
}

}  // namespace

Result<std::unique_ptr<Selections>> Selections::open(const std::string& display_name,
                                                     const Deadlines& deadlines) {
    DisplayHandle display(XOpenDisplay(display_name.c_str()));
    if (!display) return fail("Cannot connect to the X display \"" + display_name + "\".");
    std::unique_ptr<Selections> selections(new Selections(deadlines));
    selections->connection_ = std::make_unique<SelectionConnection>(std::move(display));
    SelectionConnection& connection = *selections->connection_;
    selections->reader_ = std::make_unique<SelectionReader>(connection, selections->deadlines_);
    selections->owned_ = std::make_unique<OwnedSelections>(connection, selections->deadlines_,
                                                           [raw = selections.get()](int index) {
                                                               // While watching is on, a report for a selection
                                                               // drops its kept copy, and do_give_back then skips
                                                               // it. With watching off, as while do_lend is still
                                                               // taking the selections, the copies stay.
                                                               if (raw->owned_->watching())
                                                                   raw->kept_[index].reset();
                                                           });
    // The handler is set before the thread starts, as that thread reads it without a lock.
    connection.set_handler([owned = selections->owned_.get()](const XEvent& event) { owned->handle(event); });
    Result<std::unique_ptr<SelectionThread>> thread = SelectionThread::start(
        connection, [owned = selections->owned_.get()] { return owned->expire_transfers(); });
    // thread_ is still empty here, so the destructor returns without trying to run a task.
    if (!thread) return fail(thread.error());
    selections->thread_ = std::move(*thread);
    return selections;
}

Selections::Selections(const Deadlines& deadlines) : deadlines_(deadlines) {}

Selections::~Selections() {
    if (!thread_) return;
    // What Brevix holds of the user's would go with its connection; a clipboard manager can keep it.
    call<bool>([this] {
        owned_->hand_over();
        return true;
    });
    // Ends and joins the thread before the members it works with are destroyed.
    thread_.reset();
}

// Blocks until the task has run, which is why the callers' lambdas may capture locals by
// reference. The do_ methods already run on the thread and call one another directly.
template <typename T>
T Selections::call(std::function<T()> task) {
    return thread_->call<T>(std::move(task));
}

Result<> Selections::lend(const std::u32string& text) {
    return call<Result<>>([&] { return do_lend(text); });
}

void Selections::expect_fetch() {
    call<bool>([&] {
        owned_->forget_fetch();
        owned_->forget_other_format();
        return true;
    });
}

void Selections::expect_formats_query() {
    call<bool>([&] {
        owned_->forget_formats_query();
        return true;
    });
}

Served Selections::serve(Clock::time_point until, ServeUntil what) {
    return call<Served>([&] {
        // The condition is tested before any event is handled, so what was seen earlier can end
        // this at once; the expect_ calls clear such records first. On a timeout the caller gets
        // whatever was seen so far.
        connection_->handle_until([&] { return reached(owned_->seen(), what); }, until);
        return owned_->seen();
    });
}

void Selections::give_back() {
    call<bool>([&] {
        do_give_back();
        return true;
    });
}

std::u32string Selections::clipboard_text(Clock::duration wait) {
    // The deadline is set before the task is queued, so time spent waiting for the thread counts
    // against it.
    const Clock::time_point deadline = Clock::now() + wait;
    return call<std::u32string>([&] { return do_clipboard_text(deadline); });
}

std::u32string Selections::do_clipboard_text(Clock::time_point deadline) {
    const Atom clipboard = connection_->atoms().selections[0];
    const Window owner = XGetSelectionOwner(connection_->display(), clipboard);
    if (owner == None) return {};
    // Brevix serves what it gave back itself: a request to its own window would wait on this thread.
    if (owner == connection_->window() && owned_->ours(0)) return reader_->text_among(owned_->items(0));
    return reader_->text(clipboard, deadline);
}

// Three cases: no owner is recorded as such, so that giving back can leave the selection empty
// again; contents this connection owns are copied from memory; any other owner is asked for its
// formats.
Result<Selections::Kept> Selections::keep(int index) {
    const Window owner = XGetSelectionOwner(connection_->display(), connection_->atoms().selections[index]);
    if (owner == None) return Kept{false, {}};
    if (owner == connection_->window() && owned_->ours(index)) return Kept{true, owned_->items(index)};
    Result<std::vector<SelectionItem>> items = reader_->contents(
        connection_->atoms().selections[index], index == 0 ? "clipboard" : "primary selection");
    if (!items) return fail(items.error());
    return Kept{true, std::move(*items)};
}

Result<> Selections::do_lend(const std::u32string& text) {
    Display* d = connection_->display();
    const SelectionAtoms& atoms = connection_->atoms();
    for (int i = 0; i < 2; ++i) {
        Result<Kept> kept = keep(i);
        if (!kept) {
            // Neither selection has been taken yet, so a failure leaves both as they were. The
            // clipboard's copy must go too when only the primary selection failed, or a later
            // give-back would find it.
            kept_[0].reset();
            kept_[1].reset();
            return fail(kept.error());
        }
        kept_[i] = std::move(*kept);
    }
    const std::string utf8 = utf8_of(text);
    const std::string latin1 = latin1_of(text);
    auto item = [](Atom target, Atom type, const std::string& bytes) {
        return SelectionItem{target, type, 8, std::vector<unsigned char>(bytes.begin(), bytes.end())};
    };
    // The same text in four formats, so that programs asking for any of them can paste it; TEXT is
    // answered with the type UTF8_STRING.
    const std::vector<SelectionItem> items{
        item(atoms.utf8, atoms.utf8, utf8), item(atoms.plain_utf8, atoms.plain_utf8, utf8),
        item(atoms.text, atoms.utf8, utf8), item(XA_STRING, XA_STRING, latin1),
        // Clipboard managers leave out of their history what is marked so.
        item(atoms.password_hint, atoms.password_hint, "secret")};
    // Asked for after the copies are made, since those can take long, and used for both
    // selections.
    const Time time = connection_->server_time(deadlines_.owner_answer);
    for (int i = 0; i < 2; ++i) owned_->own(i, items, time);
    for (int i = 0; i < 2; ++i) {
        // The server ignores a claim it does not accept without reporting an error, so the owner
        // is read back. If either claim failed, the other selection is restored too.
        if (XGetSelectionOwner(d, atoms.selections[i]) != connection_->window()) {
            owned_->watch(true);
            do_give_back();
            return fail("Brevix could not take the clipboard to paste the text.");
        }
    }
    owned_->watch(true);
    owned_->forget_fetch();
    return {};
}

void Selections::do_give_back() {
    const Time time = connection_->server_time(deadlines_.owner_answer);
    for (int i = 0; i < 2; ++i) {
        // An empty entry means there is nothing to restore, so a second give-back changes neither
        // selection.
        if (!kept_[i]) continue;
        // Another program took the selection meanwhile: its contents are newer than the kept ones.
        if (owned_->ours(i)) {
            if (kept_[i]->had_owner) {
                owned_->own(i, std::move(kept_[i]->items), time);
            } else {
                // The selection had no owner before the loan, so it is released rather than
                // offered with empty contents.
                owned_->disown(i, time);
            }
        }
        kept_[i].reset();
    }
    owned_->watch(false);
    // Sends the ownership changes now instead of leaving them in Xlib's buffer until the next
    // request or wait.
    XFlush(connection_->display());
}

}  // namespace brevix::x11
