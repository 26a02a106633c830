#pragma once
#include <functional>
#include <string>

#include "abbreviation/service.h"

namespace brevix::win32 {

// How an expansion reaches a program: automatically (typed when short and on one line, else
// pasted), always pasted, always typed, or not at all.
enum class InsertMethod { kAuto, kPaste, kType, kNever };
enum class PasteKey { kCtrlV, kShiftInsert, kCtrlShiftV };

// What Brevix does in one program. The defaults are those of a program no rule names.
struct InsertChoice {
    InsertMethod method = InsertMethod::kAuto;
    PasteKey paste_key = PasteKey::kCtrlV;
    // Narrows the keys that end a shortcut everywhere.
    EndingKeySet ending_keys = EndingKeySet::any();
};

// The choice for a program named by its executable's file name ("notepad.exe"), as
// program_file_name gives it. Called on the service's reader thread at each expansion.
using ChooseInsert = std::function<InsertChoice(const std::wstring& program)>;

}  // namespace brevix::win32
