// Expansions typed into real applications by the real program, read back byte for byte, with the
// user's clipboard checked before and after each one. One test per application, each on its own Xvfb.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "app_targets.h"
#include "brevix_program.h"
#include "desktop.h"
#include "readable_text.h"
#include "user_clipboard.h"
#include "utf8.h"

namespace brevix::e2e {
namespace {

const std::string kAddress = "c/o Sam Lee, 123 Main St, Springfield";
const std::string kLetter = "Dear Sam,\n\tthanks for the note.\nBest, Kim";
const std::string kAccents = "Café déjà vu, naïve Zoë, señor Øre: 12 € — ok";
const std::string kEmojiCjk = "😀 done 🎉 ✓ 日本語 中文 한국어";
// On a German keyboard the braces, €, @, ~ and | need AltGr, and z and y trade places compared
// with the US layout, so text typed under the wrong layout shows up here.
const std::string kGerman = "Grüße aus Köln: {€} @ ~ | zy";
const std::string kFrench = "À bientôt, ça coûte 5 € — élève";

// Builds the same text on each call, which matters because the shortcut table and the expected
// result call it separately.
std::string long_mixed_text() {
    const std::u32string alphabet =
        U"The quick brown fox jumps over the lazy dog 0123456789 ,.;:!?()[]{}<>-_=+*/&%$#@~^|'\"` éü€—ñ日";
    std::u32string text;
    // The alphabet has 93 characters, which share no factor with 7, so each one appears before the
    // sequence repeats: indexes 0, 7, 14 give "Tcn", and index 91 is followed by 98 % 93 = 5. The
    // limit of 1000 counts code points; the UTF-8 result has more bytes.
    for (std::size_t i = 0; text.size() < 1000; ++i) text += alphabet[(i * 7) % alphabet.size()];
    return to_utf8(text);
}

const BrevixProgram::Shortcuts& shortcuts() {
    static const BrevixProgram::Shortcuts all{
        {"addr", kAddress}, {"sig", kLetter}, {"intl", kAccents},          {"emo", kEmojiCjk},
        {"grüß", kGerman},  {"àbi", kFrench}, {"long", long_mixed_text()},
    };
    return all;
}

// Changes only the first byte, so `text` must not be empty and should start with an ASCII letter:
// "c/o Sam" becomes "C/o Sam". The cast to unsigned char is needed because toupper is undefined
// for negative values.
std::string capitalised(std::string text) {
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

// `expansions` is how far the program's count must rise during the case. The ending key stays in
// the text, so `expected` has a space after each expansion.
struct Case {
    std::string name;
    std::string typed;  // what the user types, ending key included
    std::string expected;
    int expansions = 1;
    std::string layout = "us";
    bool caps_lock = false;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"one-line ASCII", "addr ", kAddress + " "},
        {"lines and a tab", "sig ", kLetter + " "},
        {"accents, euro and dash", "intl ", kAccents + " "},
        {"emoji and CJK", "emo ", kEmojiCjk + " "},
        {"1,000 mixed characters", "long ", long_mixed_text() + " "},
        {"two in a row", "addr intl ", kAddress + " " + kAccents + " ", 2},
        {"German layout", "grüß ", kGerman + " ", 1, "de"},
        {"French layout", "àbi ", kFrench + " ", 1, "fr"},
        {"capitalised shortcut", "Addr ", capitalised(kAddress) + " "},
        {"Caps Lock on", "addr ", "C/O SAM LEE, 123 MAIN ST, SPRINGFIELD ", 1, "us", true},
    };
    return all;
}

// A 1x1 PNG: what the user copied from an image viewer.
std::string tiny_png() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Alternates between a text and an image, so every program sees both kinds of copy.
ClipboardContent users_copy(int number) {
    // Case numbers start at 1, so the first case copies text and the second the image.
    if (number % 2) return {"UTF8_STRING", "the user's own copy: 42 ✓"};
    return {"image/png", tiny_png()};
}

class AppMatrix : public ::testing::TestWithParam<std::string> {};

TEST_P(AppMatrix, EveryCaseLandsExactlyAndTheClipboardIsKept) {
    const std::string& program = GetParam();
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* tool : {"openbox", "xclip", "setxkbmap", "xprop"}) {
        if (!program_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const std::string command = program == "libreoffice" ? "soffice" : program;
    if (!program_on_path(command))
        GTEST_SKIP() << "not installed: the Debian package " << package_of(program);

    std::string error;
    // The desktop is declared first and therefore destroyed last; the target keeps a reference to
    // it.
    auto desktop = Desktop::start(error);
    ASSERT_NE(desktop, nullptr) << error;
    auto brevix = BrevixProgram::start(*desktop, shortcuts(), error);
    ASSERT_NE(brevix, nullptr) << error;
    auto target = make_app_target(program, *desktop, error);
    ASSERT_NE(target, nullptr) << error;
    UserClipboard clipboard(desktop->session());
    const XvfbSession& session = desktop->session();

    // Counting starts from what the program reports, and later totals build on that.
    std::int64_t count = brevix->count();
    int number = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(program + ", case \"" + c.name + "\"");
        const ClipboardContent copied = users_copy(++number);
        ASSERT_TRUE(clipboard.copy(copied)) << "cannot set the user's clipboard with xclip";
        // A target that cannot open costs only this case. The expected count has not been raised
        // yet, so it still fits the next one.
        if (!target->begin(number, error)) {
            ADD_FAILURE() << program << ", " << c.name << ": " << error;
            continue;
        }
        if (c.layout != "us") {
            ASSERT_TRUE(desktop->set_layout(c.layout)) << "setxkbmap " << c.layout << " failed";
        }
        if (c.caps_lock) {
            ASSERT_TRUE(session.key({"Caps_Lock"}));
        }
        ASSERT_TRUE(session.type(c.typed, 40));
        count += c.expansions;
        // The result is only stored here, so that Caps Lock and the layout are put back and the
        // text is read even after a timeout.
        const bool reported = brevix->wait_for_count(count, 30s);
        // Caps Lock toggles, so a second press turns it off, before read_back sends keys of its
        // own.
        if (c.caps_lock) session.key({"Caps_Lock"});
        const std::string got = target->read_back(c.expected);
        if (c.layout != "us") desktop->set_layout("us");

        if (!reported) {
            ADD_FAILURE() << program << ", " << c.name << ": expected the count to reach " << count
                          << ", it is " << brevix->count();
        }
        if (const int boxes = brevix->dismiss_message_boxes()) {
            ADD_FAILURE() << program << ", " << c.name << ": Brevix showed " << boxes
                          << " message box(es) (a problem report)";
        }
        if (got != c.expected)
            ADD_FAILURE() << program << ", " << c.name << ": " << describe_difference(c.expected, got);
        // Polls because the clipboard may be restored a little after the text has arrived. A
        // clipboard without an owner never equals the copied bytes.
        if (!wait_until([&] { return clipboard.read(copied.target) == copied.bytes; }, 5s)) {
            const auto now = clipboard.read(copied.target);
            ADD_FAILURE() << program << ", " << c.name << ": the user's clipboard (" << copied.target
                          << ") changed: "
                          << describe_difference(readable(copied.bytes), now ? readable(*now) : "(no owner)");
        }
        // Takes over the real count so one miss does not fail later cases: if 5 was expected and 4
        // reached, the next single expansion waits for 5, not 6.
        count = brevix->count();
    }
}

// GoogleTest does not accept hyphens in parameter names, so "firefox-esr" becomes "firefox_esr".
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, AppMatrix, ::testing::ValuesIn(matrix_programs()), test_name);

}  // namespace
}  // namespace brevix::e2e
