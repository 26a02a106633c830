#pragma once
#include <windows.h>

namespace brevix::win32 {

// Marks the input Brevix injects, so its own hook can tell it from input of the user and of other tools.
constexpr ULONG_PTR kInjectionTag = 0x42525658;
// Marks the user's keys that Brevix held back while it inserted a text and sends again after it:
// they are read as the user's typing.
constexpr ULONG_PTR kReplayTag = 0x42525659;

}  // namespace brevix::win32
