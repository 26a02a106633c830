/*
 * Gives the end-to-end tests a conversion from UTF-32 text to UTF-8 bytes.
 */
#pragma once
#include <string>

namespace brevix::e2e {

std::string to_utf8(const std::u32string& text);

}  // namespace brevix::e2e
