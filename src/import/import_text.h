#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

#include "base/result.h"

namespace brevix {

// Folders deeper than this under the chosen one are not read: a link farm or a copied disk is refused
// rather than walked for minutes.
constexpr int kDeepestImportFolder = 16;
constexpr int kMostImportFiles = 100'000;

// The text of an import file: UTF-8 (a byte-order mark skipped), or UTF-16 with its mark. Text that is
// neither fails, naming the first line that is not UTF-8 and `what` ("the file \"base.yml\"").
Result<QString> import_file_text(const QByteArray& bytes, const QString& what);

// A whole regular file, within the size limit of backups.
Result<QByteArray> read_import_file(const QString& path);

struct FolderFile {
    // From the chosen folder, with '/' between folders.
    QString relative_path;
    QByteArray bytes;
};

// The files under `folder` that `wanted` accepts (by path relative to it), in name order, folder by
// folder. Symbolic links are not followed. Together they stay within the size limit of backups.
Result<std::vector<FolderFile>> read_import_folder(const QString& folder,
                                                   const std::function<bool(const QString&)>& wanted);

// "base.yml" or "work/mail.yml" in quotes, for messages.
QString file_label(const QString& name);
// The same after "the file ", as `import_file_text` wants it.
QString the_file(const QString& name);

}  // namespace brevix
