/*
 * Finds the conflict copies of a data file by file name alone, without opening them. The data
 * file's name is split into stem and suffix, and a file in the same directory matches when the
 * text between those two carries a sync program's marker.
 */
#include "store/sync_conflicts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace brevix {

namespace {

// "NAME" and ".EXT" of a file name; a leading dot belongs to the name (".brevix_data.json").
std::pair<QString, QString> stem_and_suffix(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

}  // namespace

bool is_sync_conflict_copy(const QString& data_name, const QString& candidate) {
    const auto [stem, suffix] = stem_and_suffix(data_name);
    if (candidate == data_name || !candidate.startsWith(stem) || !candidate.endsWith(suffix)) return false;
    // For "data.json", the candidate "data.sync-conflict-1.json" leaves ".sync-conflict-1" here:
    // the stem ends before the dot, so the dot belongs to the marker.
    const QString middle = candidate.mid(stem.size(), candidate.size() - stem.size() - suffix.size());
    if (middle.startsWith(QLatin1String(".sync-conflict-"))) return true;
    return middle.startsWith(QLatin1String(" (")) && middle.endsWith(QLatin1Char(')')) &&
           middle.contains(QLatin1String("conflicted copy"), Qt::CaseInsensitive);
}

QStringList sync_conflict_copies(const QString& data_file) {
    const QFileInfo data(data_file);
    QFileInfoList found;
    // QDir::Time puts the newest first, so Reversed gives oldest first. Hidden is needed to list
    // copies whose name starts with a dot.
    for (const QFileInfo& entry : data.absoluteDir().entryInfoList(
             QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed)) {
        if (is_sync_conflict_copy(data.fileName(), entry.fileName())) found << entry;
    }
    QStringList paths;
    for (const QFileInfo& entry : found) paths << entry.absoluteFilePath();
    return paths;
}

}  // namespace brevix
