#include "store/data_file_save.h"

#include <QFileInfo>

#include "store/data_file_follower.h"
#include "store/three_way_merge.h"

namespace brevix {

namespace {

// How often a save merges with a file that another program changed again meanwhile before it gives up.
constexpr int kMergeRounds = 5;

Result<SaveOutcome> merged_with_disk(const SaveRequest& request) {
    SaveOutcome out;
    out.count = request.count;
    const QFileInfo file(request.path);
    if (!file.exists()) {
        out.restored = true;
        return out;
    }
    // A folder or a device in its place: there is nothing to merge, and the save says why it fails.
    if (!file.isFile()) return out;
    Result<ParsedData> theirs = read_changed_data_file(request.path);
    if (!theirs) {
        // A save cannot wait for a sync program to finish; it goes on over a copy of what is there.
        LoadedData report;
        report.unreadable = true;
        report.unreadable_reason = QString::fromStdString(theirs.error());
        report.unreadable_copy = keep_unreadable_copy(request.path);
        if (report.unreadable_copy.isEmpty()) {
            return fail(QStringLiteral("Another program changed %1 and it cannot be read, and no copy of it "
                                       "could be kept; saving over it would lose what it holds.")
                            .arg(request.path)
                            .toStdString());
        }
        out.unreadable = std::move(report);
        return out;
    }
    MergedData merged = merge_three_way(request.base, request.base_count, request.map, request.count,
                                        theirs->snippets, theirs->expansions);
    out.count = merged.expansions;
    out.merged = std::move(merged.snippets);
    out.conflicts = merged.conflicts;
    return out;
}

std::string with_reason(const std::string& error, const QString& path) {
    return error.empty() ? QStringLiteral("Cannot write %1.").arg(path).toStdString() : error;
}

}  // namespace

Result<SaveOutcome> save_request(const SaveRequest& request, const std::atomic<bool>* cancel) {
    SaveOutcome out;
    out.count = request.count;
    if (!request.saving) {
        out.shortcuts = total_shortcuts(request.map);
        return out;
    }
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    FileStamp known = request.known;
    // Whether another program replaced the file since it was read: looked at again up to the moment
    // this save replaces it, so that a change coming while the file is written is merged too.
    const auto changed = [&] { return request.followed && stamp_of(request.path) != known; };
    for (int round = 0;; ++round) {
        if (changed()) {
            if (round == kMergeRounds) {
                return fail(QStringLiteral("Cannot write %1: another program keeps changing it.")
                                .arg(request.path)
                                .toStdString());
            }
            known = stamp_of(request.path);
            Result<SaveOutcome> merged = merged_with_disk(request);
            if (!merged) return merged;
            out = std::move(*merged);
        }
        const QByteArray bytes = data_file_bytes(out.merged ? *out.merged : request.map, out.count);
        const Result<bool> replaced =
            write_file_atomically(request.path, bytes, [&] { return cancelled() || changed(); });
        if (!replaced) return fail(with_reason(replaced.error(), request.path));
        if (*replaced) break;
        if (cancelled()) {
            out.replaced = false;
            return out;
        }
    }
    out.written = stamp_of(request.path);
    out.shortcuts = total_shortcuts(out.merged ? *out.merged : request.map);
    return out;
}

}  // namespace brevix
