/*
 * Finds the folder for Brevix's lock file under the home folder the user database names, and makes
 * sure it is private. instance_folder builds the path, and make_private_folder creates the folder
 * or checks the one already there, accepting it only with the right type and owner.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "app/instance_folder.h"

namespace brevix {

Result<> make_private_folder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails the S_ISDIR test below.
    if (lstat(path.constData(), &st) != 0) {
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) ||
            (mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
            return fail("Brevix cannot make the folder " + folder.toStdString() + " for its lock file.");
        // Read again because st is not filled yet, and after EEXIST the folder is someone else's
        // making.
        if (lstat(path.constData(), &st) != 0)
            return fail("Brevix cannot make the folder " + folder.toStdString() + " for its lock file.");
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return fail("The folder for Brevix's lock file, " + folder.toStdString() +
                    ", is not a folder of this user's: someone else may have made it.");
    }
    // A mode of 0755 leaves 055 under the mask and is set to 0700; 0700 leaves 0 and skips chmod.
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return fail("The folder for Brevix's lock file, " + folder.toStdString() +
                    ", cannot be made private.");
    return {};
}

Result<QString> instance_folder() {
    const passwd* account = getpwuid(geteuid());
    if (!account || !account->pw_dir || !*account->pw_dir)
        return fail("This user account has no home folder for Brevix's lock file.");
    const QString home = QFile::decodeName(account->pw_dir);
    const QString state = QDir(home).filePath(QStringLiteral(".local/state"));
    QDir().mkpath(state);
    const QString folder = QDir(state).filePath(QStringLiteral("brevix"));
    if (Result<> made = make_private_folder(folder); !made) return fail(made.error());
    return folder;
}

}  // namespace brevix
