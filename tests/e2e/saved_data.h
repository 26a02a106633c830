#pragma once
#include <QFile>
#include <QString>

#include "store/data_file.h"

namespace brevix::e2e {

// What a running program saved, read without load_data's repairs: load_data finishes or removes the
// temporary copy of a save in progress, which would break the running program's save it races with.
inline ParsedData saved_data(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    Result<ParsedData> parsed = parse_data_file(file.readAll());
    return parsed ? std::move(*parsed) : ParsedData{};
}

}  // namespace brevix::e2e
