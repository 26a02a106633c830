#include <windows.h>

#include <QDir>
#include <QStandardPaths>

#include "app/instance_folder.h"

namespace brevix {

Result<> make_private_folder(const QString& folder) {
    // The profile's local application data is the user's alone by its access list.
    if (!QDir().mkpath(folder))
        return fail("Brevix cannot make the folder " + folder.toStdString() + " for its lock file.");
    return {};
}

Result<QString> instance_folder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return fail("This user account has no folder for Brevix's lock file.");
    const QString folder = QDir(base).filePath(QStringLiteral("Brevix/instance"));
    if (Result<> made = make_private_folder(folder); !made) return fail(made.error());
    return folder;
}

}  // namespace brevix
