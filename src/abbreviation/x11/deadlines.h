#pragma once
#include <chrono>

namespace brevix::x11 {

// Every wait of the X11 service in one place. The per-program rules may change the fields marked
// "(rule: ...)" for one program; the others hold for every program.
struct Deadlines {
    using ms = std::chrono::milliseconds;

    // Pasting.
    // Some programs (LibreOffice) handle a burst out of order: the erase must be read before the paste
    // key. (rule: paste-gap)
    ms gap_before_paste{15};
    // Programs fetch within milliseconds, but a loaded machine can keep one from running for seconds.
    ms least_fetch_wait{1000};
    // Past this a program that has not fetched the text is given up, even while the user waits.
    ms longest_fetch_wait{15000};
    // How often the fetch wait looks whether the user moved on, once least_fetch_wait has passed.
    ms fetch_wait_slice{50};
    // A program that asked for a format the text lacks may still ask for one it has soon after.
    ms other_format_grace{300};
    // The text stays lent until no program has asked for this long after its fetch, as some read it
    // again for one paste (Chromium, 50 ms later on a loaded machine). (rule: quiet)
    ms quiet_after_fetch{30};
    // A program that keeps asking is given the user's contents back this long after its fetch (or
    // after one quiet time, when that is longer).
    ms most_after_fetch{1000};
    // How long a program keeps the list of formats it read from the clipboard and pastes from it
    // (LibreOffice: two seconds); 0 for programs that read it at each paste, which get no second
    // paste key. (rule: formats-lifetime)
    ms formats_lifetime{0};

    // Typing.
    // A release and a press of one key in the same millisecond is the server's own key repeat, which
    // some programs (LibreOffice) drop when they lag; 0 sends repeated keys at once. (rule: repeat-delay)
    ms repeat_delay{0};
    // A program that throws away the keys queued behind a Backspace it handles (AbiWord: of "addr "
    // erased by five Backspaces and the text after them only the first Backspace came through) gets
    // each Backspace alone, with the X server free this long after it. (rule: backspace-gap)
    ms backspace_gap{0};
    // Clients translate keys they have not read yet with the newest mapping, so a lent key stays bound
    // this long after its last use (a browser lagged 0.4 ms a character) ...
    ms lent_key_settle{1000};
    // ... and this much longer for each character of the text it was lent for.
    ms lent_key_settle_per_character{2};
    // Lending a key to another character in the middle of a text (50 ms was too little in xterm under
    // load).
    ms lent_key_rebind{150};
    // Stopping waits at most this long for a lent key to have been read before restoring it.
    ms longest_restore_wait{1000};
    // Brevix's own burst ends with the sentinel key; should RECORD drop it, typing is watched again
    // after this.
    ms sentinel_timeout{1000};
    // The keys typed after a word sent on from the held ones wait for RECORD to show that word's
    // ending key, so that they cannot land before its expansion's erase; should RECORD drop it, or
    // lag this long on a loaded machine, they go on after this.
    ms replayed_word_seen{1000};
    // The server must begin reporting keys (RECORD) within this after the service starts.
    ms record_start{5000};

    // The clipboard.
    // How long the owner of the user's contents may take to answer one request.
    ms owner_answer{500};
    // How long that owner has to give its text for a text's clipboard mark, all requests together.
    ms clipboard_mark{750};
    // A program that stops fetching a large item in pieces is given up after this.
    ms transfer{5000};
    // How long a clipboard manager may take to copy what Brevix holds when Brevix goes away.
    ms hand_over{2000};
};

}  // namespace brevix::x11
