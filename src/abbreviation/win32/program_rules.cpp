/*
 * Translates the rules shared with X11 into the choices used for inserting on Windows. The program
 * name is looked up as UTF-8, and the fields its rule sets replace the defaults of an
 * InsertChoice. The chooser wraps that lookup in a callable that carries its own rules.
 */
#include "program_rules.h"

#include <windows.h>

#include <memory>

namespace brevix::win32 {

namespace {

std::string utf8_of(const std::wstring& text) {
    // An empty name measures as 0 and so gives an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr,
                        nullptr);
    return out;
}

InsertMethod method_of(x11::InsertMethod method) {
    switch (method) {
        case x11::InsertMethod::kAuto:
            return InsertMethod::kAuto;
        case x11::InsertMethod::kPaste:
            return InsertMethod::kPaste;
        case x11::InsertMethod::kType:
            return InsertMethod::kType;
        case x11::InsertMethod::kNever:
            return InsertMethod::kNever;
    }
    // A value that matches no case counts as kAuto.
    return InsertMethod::kAuto;
}

PasteKey key_of(x11::PasteKey key) {
    switch (key) {
        case x11::PasteKey::kCtrlV:
            return PasteKey::kCtrlV;
        case x11::PasteKey::kCtrlShiftV:
            return PasteKey::kCtrlShiftV;
        case x11::PasteKey::kShiftInsert:
            return PasteKey::kShiftInsert;
    }
    return PasteKey::kCtrlV;
}

}  // namespace

InsertChoice insert_choice_for(const x11::AppRules& rules, const std::wstring& program) {
    const x11::AppRule rule = rules.lookup({}, utf8_of(program));
    InsertChoice choice;
    // A field the rule leaves unset keeps its default, so a rule with only a paste key does not
    // touch the method.
    if (rule.method) choice.method = method_of(*rule.method);
    if (rule.paste_key) choice.paste_key = key_of(*rule.paste_key);
    if (rule.ending_keys) choice.ending_keys = *rule.ending_keys;
    return choice;
}

ChooseInsert choose_by_rules(x11::AppRules rules) {
    // Copies of the callable share this one constant set of rules, which lives as long as the last
    // copy.
    auto shared = std::make_shared<const x11::AppRules>(std::move(rules));
    return [shared](const std::wstring& program) { return insert_choice_for(*shared, program); };
}

}  // namespace brevix::win32
