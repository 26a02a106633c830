/*
 * Hands the conversion to utf8_of, adding no rules of its own.
 */
#include "utf8.h"

#include "abbreviation/utf8.h"

namespace brevix::e2e {

std::string to_utf8(const std::u32string& text) {
    return utf8_of(text);
}

}  // namespace brevix::e2e
