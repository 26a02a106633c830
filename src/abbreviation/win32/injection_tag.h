#pragma once
#include <windows.h>

namespace brevix::win32 {

// Marks the input Brevix injects, so its own hook can tell it from input of the user and of other tools.
constexpr ULONG_PTR kInjectionTag = 0x42525658;

}  // namespace brevix::win32
