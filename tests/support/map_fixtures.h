/*
 * Builds category maps from literals and moves whole files to and from byte arrays, reporting a
 * file that cannot be opened as a test failure.
 */
#pragma once
#include <gtest/gtest.h>

#include <QFile>
#include <initializer_list>
#include <utility>
#include <vector>

#include "store/category_map.h"

namespace brevix::testing {

// A category map written out in order: {{"General", {{"addr", "12 Main St"}}}, {"Work", {}}}.
inline CategoryMap map_of(
    std::initializer_list<std::pair<QString, std::vector<std::pair<QString, QString>>>> categories) {
    CategoryMap map;
    for (const auto& [name, shortcuts] : categories) {
        // Creates the category even when no shortcuts follow, so {"Work", {}} gives an empty Work.
        Category& category = map[name];
        for (const auto& [shortcut, text] : shortcuts) category.insert_or_assign(shortcut, text);
    }
    return map;
}

inline QByteArray read_all(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

}  // namespace brevix::testing
