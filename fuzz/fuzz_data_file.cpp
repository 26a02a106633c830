#include <cstdint>
#include <cstdlib>

#include "store/data_file.h"

// Whatever the bytes, parsing returns; what it accepts is written and read back unchanged, every text
// byte for byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const brevix::Result<brevix::ParsedData> parsed = brevix::parse_data_file(bytes);
    if (!parsed) {
        if (parsed.error().empty()) std::abort();
        return 0;
    }
    const QByteArray written = brevix::data_file_bytes(parsed->snippets, parsed->expansions);
    for (const char c : written) {
        if (static_cast<unsigned char>(c) > 0x7e || (c < 0x20 && c != '\n')) std::abort();
    }
    const brevix::Result<brevix::ParsedData> again = brevix::parse_data_file(written);
    if (!again || !(again->snippets == parsed->snippets) || again->expansions != parsed->expansions)
        std::abort();
    // What Brevix writes holds nothing that a later save would drop.
    if (!again->warnings.isEmpty()) std::abort();
    return 0;
}
