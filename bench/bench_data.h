#pragma once
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "base/result.h"
#include "store/data_file.h"

namespace brevix {

// A benchmark whose files could not be written would time nothing.
inline void must(const Result<>& written) {
    if (written) return;
    std::fprintf(stderr, "%s\n", written.error().c_str());
    std::abort();
}

// 500 categories of 1,000 shortcuts: a backup of some 46 MB, near the size limit.
inline CategoryMap large_backup() {
    CategoryMap map;
    const QString text =
        QStringLiteral("Dear customer, thank you for your message n\u00b0 \u2014 we reply on (date).");
    for (int c = 0; c < 500; ++c) {
        Category& category = map[QStringLiteral("Category %1").arg(c)];
        for (int i = 0; i < 1000; ++i) category.insert_or_assign(QStringLiteral("sc%1").arg(i), text);
    }
    return map;
}

}  // namespace brevix
