#pragma once
#include <string>

#include "abbreviation/x11/app_rules.h"
#include "insert_choice.h"

namespace brevix::win32 {

// What the per-program rules (the same file format and built-in file as on X11) say for a program
// named by its executable's file name ("KeePass.exe"), matched without regard to case.
InsertChoice insert_choice_for(const x11::AppRules& rules, const std::wstring& program);

// A chooser for the service from the built-in rules with the user's file, if any, laid over them.
ChooseInsert choose_by_rules(x11::AppRules rules);

}  // namespace brevix::win32
