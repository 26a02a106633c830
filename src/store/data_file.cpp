/*
 * Turns the JSON data file into a category map with a count, and back, and replaces files on disk
 * in one step. Loading first settles temporary files left by an interrupted save, then reads and
 * parses, and tries to keep a copy when the file cannot be used or holds things the next save
 * would drop. Saving builds the bytes in memory, writes them to a temporary file beside the target
 * and renames it over the target, trying again for a while when only that replacement failed.
 * Failures while writing travel as exceptions inside and leave the public functions as a failed
 * Result.
 */
#include "store/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

#include "store/backup_file.h"
#include "store/file_access.h"
#include "store/file_layout.h"
#include "store/file_problems.h"
#include "store/json_layout.h"

namespace brevix {

namespace {

constexpr auto kDataFileName = ".brevix_data.json";
constexpr qsizetype kListedWarnings = 10;

// Accepts whole numbers of 0 or more, also in floating-point form: 3 and 3.0 both give 3, while
// -1, 2.5 and the string "3" give nothing.
std::optional<ExpansionCount> count_from_json(const Json& value) {
    if (value.is_number_unsigned()) return value.get<ExpansionCount>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<ExpansionCount>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d < 0 || std::floor(d) != d) return std::nullopt;
        // A count beyond the largest stays at the largest, as counting itself does.
        constexpr double kBeyondLargest = 18446744073709551616.0;
        // This has to come before the cast, which is undefined for a double outside the target's
        // range. The bound is 2^64 because a double cannot hold 2^64 - 1 exactly.
        if (d >= kBeyondLargest) return std::numeric_limits<ExpansionCount>::max();
        return static_cast<ExpansionCount>(d);
    }
    return std::nullopt;
}

// A file of nothing but spaces and line breaks counts as blank too.
bool is_blank(const QByteArray& bytes) {
    return bytes.trimmed().isEmpty();
}

// The name carries the time to the second; a second copy made within that second ends in "-2", the
// next in "-3".
QString kept_copy_path(const QString& path, const QString& label, const QDateTime& now) {
    const QString base = path + u'.' + label + u'-' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

// A copy readable by its owner only, or empty when it could not be made.
QString keep_copy(const QString& path, const QString& label, const QDateTime& now) {
    // Copying a FIFO or a device would block or never end.
    if (!QFileInfo(path).isFile()) return {};
    const QString copy = kept_copy_path(path, label, now);
    // QFile::copy refuses a target that exists, so a file that took the name since it was chosen
    // is not overwritten.
    if (!QFile::copy(path, copy)) return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

QString from_utf8(std::string_view text) {
    return text_from_utf8(text);
}

// `what` is a sentence with one placeholder, %1, which receives the quoted key.
void warn_duplicates(const Json& object, const QString& what, QStringList& warnings) {
    for (const std::string_view key : duplicate_keys(object))
        warnings << what.arg(quoted_name(from_utf8(key)));
}

// Everything of a parsed data file that the next save, which writes only the map and the count, loses.
QStringList lost_at_next_save(const Json& root, bool flat) {
    QStringList warnings;
    // In a flat map each member is a shortcut, so there are no unknown members to name, only
    // repeated ones.
    if (flat) {
        warn_duplicates(root,
                        QStringLiteral("The shortcut %1 is given more than once; only its last text is "
                                       "kept."),
                        warnings);
        return warnings;
    }
    for (const auto& [key, value] : root.get_ref<const Json::object_t&>()) {
        if (key != "snippets" && key != "expansions")
            warnings << QStringLiteral("The member %1 is not one Brevix keeps; it is dropped.")
                            .arg(quoted_name(from_utf8(key)));
    }
    warn_duplicates(root,
                    QStringLiteral("The member %1 is given more than once; only its last value is kept."),
                    warnings);
    const Json* snippets = last_member(root, "snippets");
    if (!snippets) return warnings;
    warn_duplicates(
        *snippets,
        QStringLiteral("The category %1 is given more than once; only its last copy is kept, with "
                       "its shortcuts."),
        warnings);
    // get_ref throws when the value is not an object, so this function may only be called once the
    // categories have been converted successfully, as parse_data_file does.
    for (const auto& [name, shortcuts] : snippets->get_ref<const Json::object_t&>()) {
        for (const std::string_view key : duplicate_keys(shortcuts)) {
            // Both names go into a single arg() call: with chained calls, a "%2" inside the
            // shortcut's name would be taken for the second placeholder.
            warnings << QStringLiteral(
                            "The shortcut %1 in the category %2 is given more than once; only its "
                            "last text is kept.")
                            .arg(quoted_name(from_utf8(key)), quoted_name(from_utf8(name)));
        }
    }
    return warnings;
}

// QSaveFile links its finished temporary file as "<name>.XXXXXX" beside the file and then renames it
// over the file; a process killed between the two leaves the temporary file behind.
QFileInfoList interrupted_saves(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QRegularExpression pattern(u'^' + QRegularExpression::escape(name) +
                                     QStringLiteral(R"(\.[A-Za-z0-9]{6}$)"));
    QFileInfoList out;
    // Hidden is needed because the data file's name starts with a dot, and so do its temporary
    // copies. Time sorts the newest first, which finish_interrupted_save relies on.
    const QFileInfoList candidates = info.absoluteDir().entryInfoList(
        {name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo& candidate : candidates) {
        // The wildcard lets any six characters through; the pattern keeps only letters and digits,
        // so a name ending in ".a-b_c1" is left alone.
        if (pattern.match(candidate.fileName()).hasMatch()) out << candidate;
    }
    return out;
}

// The interrupted save was complete but for its rename: do the rename, so the latest change is kept.
void finish_interrupted_save(const QString& path, const QFileInfoList& strays) {
    const QFileInfo current(path);
    for (const QFileInfo& stray : strays) {  // newest first
        // With the newest first, one copy older than the file means the rest are older too. When
        // the file does not exist, a copy of any age may take its place.
        if (current.exists() && stray.lastModified() < current.lastModified()) return;
        const FileBytes file = read_regular_file(stray.filePath());
        // A copy that cannot be used does not end the search; the next older one is tried.
        if (!file || is_blank(*file)) continue;
        const Result<ParsedData> parsed = parse_data_file(*file);
        // A save cut off in the middle of writing fails to parse. A copy with warnings is passed
        // over as well, so only one whose whole content the next save would write back can replace
        // the file.
        if (!parsed || !parsed->warnings.isEmpty()) continue;
        std::error_code error;
        // Replaces the file in one step, as the interrupted save would have.
        std::filesystem::rename(std::filesystem::path(stray.filePath().toStdU16String()),
                                std::filesystem::path(path.toStdU16String()), error);
        return;
    }
}

// Called only once the file itself was found blank or parsed; until then a temporary copy may be
// the only good version of the data.
void remove_interrupted_saves(const QString& path) {
    for (const QFileInfo& stray : interrupted_saves(path)) QFile::remove(stray.filePath());
}

}  // namespace

const QString& DATA_FILE() {
    static const QString path = QDir(user_home_directory()).filePath(QString::fromLatin1(kDataFileName));
    return path;
}

Result<ParsedData> parse_data_file(const QByteArray& bytes) {
    ParsedData out;
    const qsizetype length = json_text_length(bytes);
    Json value;
    try {
        value = parse_json_file_text(QByteArrayView(bytes).first(length));
    } catch (const Json::exception& e) {
        return fail(describe_json_error(e).toStdString());
    }
    if (!value.is_object()) return fail("The file does not hold a JSON object.");
    // A flat file maps shortcuts straight to texts, without categories or a count: all of it goes
    // under "General" and `expansions` stays 0.
    const bool flat = is_flat_map(value);
    if (flat) {
        auto category = category_from_json(value);
        if (!category) return fail("A shortcut's text is not a string.");
        out.snippets[kGeneralCategory] = std::move(*category);
    } else {
        if (const Json* snippets = last_member(value, "snippets")) {
            auto map = category_map_from_json(*snippets);
            if (!map) return fail("\"snippets\" is not an object of categories holding texts.");
            out.snippets = std::move(*map);
        } else {
            // A missing "snippets" is not an error, unlike one of the wrong shape: the result is
            // the empty "General".
            out.snippets = default_category_map();
        }
        if (const Json* expansions = last_member(value, "expansions")) {
            const auto count = count_from_json(*expansions);
            // A missing count leaves 0, but a malformed one refuses the whole file instead of
            // quietly starting again from 0.
            if (!count) return fail("\"expansions\" is not a whole number of 0 or more.");
            out.expansions = *count;
        }
    }
    // Comes after the conversions above because it takes the shape of `value` for granted.
    out.warnings = lost_at_next_save(value, flat);
    // With 100 bytes of which 90 are data, the warning speaks of 10 bytes from byte 91 on,
    // counting from 1.
    if (length < bytes.size()) {
        out.warnings << QStringLiteral(
                            "The file holds %1 bytes after its data, from a NUL byte at byte %2 on; "
                            "they are dropped.")
                            .arg(bytes.size() - length)
                            .arg(length + 1);
    }
    return out;
}

QByteArray data_file_bytes(const CategoryMap& snippets, ExpansionCount expansions) {
    FileLayoutWriter writer;
    writer.begin_object();
    writer.key(QStringLiteral("snippets"));
    writer.category_map(snippets);
    writer.key(QStringLiteral("expansions"));
    writer.value(expansions);
    writer.end_object();
    return writer.take();
}

// Always gives a usable map: the defaults set first stay in place when the file is missing, blank
// or unreadable, and are replaced only after a successful parse.
LoadedData load_data(const QString& path, const QDateTime& now) {
    LoadedData out;
    out.snippets = default_category_map();
    // Must come before the check that the file exists, since finishing the save may be what
    // creates it.
    if (const QFileInfoList strays = interrupted_saves(path); !strays.isEmpty())
        finish_interrupted_save(path, strays);
    if (!QFileInfo::exists(path)) return out;

    const FileBytes file = read_regular_file(path);
    QString problem = QString::fromStdString(file.error());
    if (file) {
        // An empty file holds nothing that a save could lose.
        if (is_blank(*file)) {
            remove_interrupted_saves(path);
            return out;
        }
        Result<ParsedData> parsed = parse_data_file(*file);
        if (parsed) {
            remove_interrupted_saves(path);
            out.snippets = std::move(parsed->snippets);
            out.expansions = parsed->expansions;
            out.warnings = std::move(parsed->warnings);
            // The copy is made here, before the caller holds the data and can save it over the
            // original.
            if (!out.warnings.isEmpty()) out.original_copy = keep_copy(path, QStringLiteral("original"), now);
            return out;
        }
        problem = QString::fromStdString(parsed.error());
    }

    // Reached when reading or parsing failed. Temporary copies stay on disk in this case, as they
    // may still hold the user's data.
    out.unreadable = true;
    out.unreadable_reason = problem;
    out.unreadable_copy = keep_copy(path, QStringLiteral("unreadable"), now);
    return out;
}

QString keep_unreadable_copy(const QString& path, const QDateTime& now) {
    return keep_copy(path, QStringLiteral("unreadable"), now);
}

QString load_warning_text(const LoadedData& loaded, const QString& path) {
    if (loaded.warnings.isEmpty()) return {};
    // At most ten warnings are listed: twelve give ten lines and then "and 2 more", exactly ten
    // give no such line.
    QStringList listed = loaded.warnings.mid(0, kListedWarnings);
    for (QString& line : listed) line.prepend(QStringLiteral("\u2022 "));
    if (loaded.warnings.size() > kListedWarnings)
        listed << QStringLiteral("\u2022 \u2026 and %1 more.").arg(loaded.warnings.size() - kListedWarnings);
    QString text = QStringLiteral(
                       "Your data file %1 holds things Brevix cannot keep; they will be gone from "
                       "it after the next change is saved:\n\n%2\n\n")
                       .arg(path, listed.join(u'\n'));
    if (loaded.original_copy.isEmpty()) {
        text += QStringLiteral("No copy of the file as it was could be made.");
    } else {
        text += QStringLiteral("The file as it was is kept at:\n%1").arg(loaded.original_copy);
    }
    return text;
}

namespace {

// Thrown by the writing below and caught by the public functions, which return it as their failure.
class SaveError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pieces small enough that a cancel is noticed soon while a large file is written.
constexpr qsizetype kWrittenAtOnce = 4 * 1024 * 1024;

// Why a replacement failed, once its temporary file is gone again.
class ReplaceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True once the file is replaced, false when cancelled before that. Throws ReplaceError when only
// the final replacement failed and SaveError for anything earlier.
bool write_once(const QString& path, const QByteArray& bytes, const std::function<bool()>& give_up) {
    // `give_up` may be empty, and calling an empty std::function throws, so it is tested first.
    const auto cancelled = [&give_up] { return give_up && give_up(); };
    // Writing beside and renaming would replace a file its rights protect from writing.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        throw SaveError(QStringLiteral("Cannot write %1: the file is read-only.").arg(path).toStdString());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
    // Cancel is asked before each piece: 9 MiB go out as 4, 4 and 1, with three chances to stop.
    for (qsizetype at = 0; at < bytes.size(); at += kWrittenAtOnce) {
        if (cancelled()) {
            file.cancelWriting();
            return false;
        }
        const qsizetype length = std::min(kWrittenAtOnce, bytes.size() - at);
        if (file.write(bytes.constData() + at, length) != length) {
            // Taken before cancelWriting(), which puts an error of its own in place of the real
            // reason.
            const QString error = file.errorString();
            file.cancelWriting();
            throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
        }
    }
    // The temporary file takes these rights with it when it replaces the old one.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The last moment a cancel is heard: the rename in commit() is the change itself.
    if (!file.flush() || cancelled()) {
        const QString error = file.errorString();
        file.cancelWriting();
        if (cancelled()) return false;
        throw SaveError(QStringLiteral("Cannot write %1: %2").arg(path, error).toStdString());
    }
    if (!file.commit()) {
        throw ReplaceError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
    return true;
}

// Repeats the whole write, temporary file included, until it succeeds or the deadline passes; the
// first try is made however short the patience is. SaveError is not caught here, because
// ReplaceError is no base of it, so a read-only file or a failed write is reported at once.
bool write_atomically(const QString& path, const QByteArray& bytes, const std::function<bool()>& give_up) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + replace_patience();
    for (;;) {
        try {
            return write_once(path, bytes, give_up);
        } catch (const ReplaceError& e) {
            if (Clock::now() >= deadline || (give_up && give_up())) throw SaveError(e.what());
        }
        // Only a failed replacement gets here; the pause gives whatever blocks the file time to
        // let go.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

}  // namespace

Result<> write_file_atomically(const QString& path, const QByteArray& bytes) {
    try {
        // Without a `give_up` the write cannot be cancelled, so the result is always true and is
        // not needed.
        write_atomically(path, bytes, nullptr);
        return {};
    } catch (const SaveError& e) {
        return fail(e.what());
    }
}

Result<bool> write_file_atomically(const QString& path, const QByteArray& bytes,
                                   const std::atomic<bool>& cancel) {
    // Relaxed order is enough, since no other data is read on the strength of this flag. Capturing
    // it by reference works because the call returns only when the writing is over.
    return write_file_atomically(path, bytes, [&cancel] { return cancel.load(std::memory_order_relaxed); });
}

Result<bool> write_file_atomically(const QString& path, const QByteArray& bytes,
                                   const std::function<bool()>& give_up) {
    try {
        return write_atomically(path, bytes, give_up);
    } catch (const SaveError& e) {
        return fail(e.what());
    }
}

Result<> save_data(const CategoryMap& snippets, ExpansionCount expansions, const QString& path) {
    return write_file_atomically(path, data_file_bytes(snippets, expansions));
}

}  // namespace brevix
