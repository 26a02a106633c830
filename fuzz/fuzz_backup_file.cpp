#include <cstdint>
#include <cstdlib>

#include "store/backup_file.h"

// Whatever the bytes, parsing returns with a reason or a map; a map merges and exports, and the
// export reads back as the same map.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using brevix::ParsedBackup;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ParsedBackup parsed = brevix::parse_backup_file(bytes);
    if (parsed.kind == ParsedBackup::Kind::Invalid) {
        if (parsed.error.isEmpty() || !parsed.categories.empty()) std::abort();
        return 0;
    }
    brevix::CategoryMap merged = brevix::default_category_map();
    merged[QStringLiteral("General")].insert_or_assign(QStringLiteral("a"), QStringLiteral("b"));
    brevix::merge_backup(merged, parsed.categories);
    if (merged.size() < parsed.categories.size()) std::abort();

    const ParsedBackup again = brevix::parse_backup_file(brevix::backup_file_bytes(parsed.categories));
    if (again.kind != ParsedBackup::Kind::Backup || !(again.categories == parsed.categories)) std::abort();
    return 0;
}
