/*
 * Reads files chosen for import and turns bytes into text. Decoding is strict: bytes that do not
 * fit the encoding end in a message for the user, not in text with replacement marks. A folder is
 * read by a recursive walk whose counts of entries and bytes run across the whole tree; the first
 * problem ends the walk and becomes the error of the whole read. The walk hands on raw bytes, so
 * decoding them is a separate step for the caller.
 */
#include "import/import_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "store/file_access.h"

namespace brevix {

namespace {

QString megabytes(qint64 bytes) {
    return QString::number(bytes / (1024 * 1024));
}

// `wanted` is a reference, so the caller's function must outlive the walk. The other members are
// shared by all levels of the recursion.
struct FolderWalk {
    const std::function<bool(const QString&)>& wanted;
    std::vector<FolderFile> files;
    qint64 total = 0;
    int seen = 0;
    QString error;

    bool walk(const QDir& dir, const QString& prefix, int depth) {
        // The chosen folder has depth 0, so with a limit of 16 a folder at depth 17 fails the
        // whole read.
        if (depth > kDeepestImportFolder) {
            error = QStringLiteral("The folder %1 lies more than %2 folders deep; Brevix reads no deeper.")
                        .arg(file_label(prefix))
                        .arg(kDeepestImportFolder);
            return false;
        }
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                              QDir::Name | QDir::DirsLast);
        for (const QFileInfo& entry : entries) {
            // Counts folders, links and unwanted files too, so a huge tree is refused even when
            // little of it is wanted.
            if (++seen > kMostImportFiles) {
                error = QStringLiteral("The folder holds more than %1 files; Brevix reads no more.")
                            .arg(kMostImportFiles);
                return false;
            }
            // Must come before isDir(), which follows links: a link to a parent folder would lead
            // the walk round in circles.
            if (entry.isSymLink()) continue;
            const QString relative = prefix.isEmpty() ? entry.fileName() : prefix + u'/' + entry.fileName();
            if (entry.isDir()) {
                if (!walk(QDir(entry.filePath()), relative, depth + 1)) return false;
                continue;
            }
            if (!entry.isFile() || !wanted(relative)) continue;
            const FileBytes file = read_regular_file(entry.filePath(), kLargestReadableFile - total);
            if (!file) {
                error = total > 0 && entry.size() <= kLargestReadableFile
                            ? QStringLiteral(
                                  "The files in the folder hold more than %1 MB, the most Brevix "
                                  "reads.")
                                  .arg(megabytes(kLargestReadableFile))
                            : QString::fromStdString(file.error());
                return false;
            }
            total += file->size();
            files.push_back({relative, *file});
        }
        return true;
    }
};

}  // namespace

QString file_label(const QString& name) {
    return u'"' + name + u'"';
}

QString the_file(const QString& name) {
    return QStringLiteral("the file ") + file_label(name);
}

Result<QString> import_file_text(const QByteArray& bytes, const QString& what) {
    // Bytes with no mark, or with that of UTF-8, go on to the UTF-8 decoding below.
    if (const auto encoding = QStringConverter::encodingForData(bytes);
        encoding && *encoding != QStringConverter::Utf8) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (!decoder.hasError()) return text;
        return fail(QStringLiteral("%1 begins as UTF-16 text but is not.").arg(what).toStdString());
    }
    // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError()) return text;
    // Line by line, to say where.
    int line = 1;
    // A newline byte never occurs inside a longer UTF-8 sequence, so the split cuts none. When the
    // second piece is the first bad one, `line` has gone from 1 to 2.
    for (const QByteArray& piece : bytes.split('\n')) {
        QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = one.decode(piece);
        if (one.hasError()) break;
        ++line;
    }
    return fail(QStringLiteral("Line %1 of %2 is not UTF-8 text. Save the file as UTF-8 and import it "
                               "again.")
                    .arg(line)
                    .arg(what)
                    .toStdString());
}

Result<QByteArray> read_import_file(const QString& path) {
    return read_regular_file(path);
}

Result<std::vector<FolderFile>> read_import_folder(const QString& folder,
                                                   const std::function<bool(const QString&)>& wanted) {
    FolderWalk walk{wanted, {}, 0, 0, {}};
    if (!walk.walk(QDir(folder), QString(), 0)) return fail(walk.error.toStdString());
    // A member is not moved by a plain return; it would be copied.
    return std::move(walk.files);
}

}  // namespace brevix
