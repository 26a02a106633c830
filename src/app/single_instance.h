#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "base/result.h"

class QLocalServer;
class QLocalSocket;

namespace brevix {

class OneCopyLock;

// One running copy per user and data file, however the file is reached (another path, a symbolic or
// a hard link) and whatever the environment says. The first copy holds a lock file for the file's
// path and one for the file itself, and listens on a local socket for each that only its user can
// reach; a later copy finds a lock taken, asks the running copy to show its window and ends. A lock
// left by a copy that crashed is taken over. Without a lock no copy runs: two would double every
// expansion and overwrite each other's saves. The same socket takes a request to quit, which the
// uninstaller sends before it removes the program.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { kFirst, kHandedOver };
    enum class Quit { kNoneRan, kEnded };

    // `directory` holds the locks and the sockets; by default the account's own private folder
    // (instance_folder), which is made private when it is not.
    explicit SingleInstance(const QString& data_file, QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // kFirst: this copy runs, and `show_requested` fires for each later start. kHandedOver: a running
    // copy has shown its window. A failure says why this copy must not run: no private folder for the
    // lock, or a running copy that holds it but does not answer.
    Result<Role> claim();

    // Asks the running copy of this data file to quit and waits up to `patience_ms` for it to end
    // (its locks free). Never starts a copy. A failure: no private folder, or a copy that does not
    // answer or is still running when the time is up.
    Result<Quit> request_quit(int patience_ms);

    QString lock_path() const;
    QString socket_path() const;

signals:
    void show_requested();
    // Answered once the slots connected here have run: they start the quitting.
    void quit_requested();

private:
    Result<QStringList> prepare_keys();
    // Takes every lock, or none: the key of one that another copy holds, "" when all were taken.
    Result<QString> take_locks(const QStringList& keys);
    Result<> listen(const QString& key);
    void serve(QLocalSocket* socket);
    void release();

    QString data_file_;
    QString directory_;
    QString key_;
    std::vector<std::unique_ptr<OneCopyLock>> locks_;
    std::vector<QLocalServer*> servers_;
};

// The name every copy of this user with this data file path shares (symbolic links resolved): a hash,
// so that no path leaks into the name of a socket and its length stays within the system's limit.
QString instance_key(const QString& data_file, const QString& user);
// The same for the file itself, when it exists (see file_identity).
QString identity_key(const QString& identity, const QString& user);

// What a later copy sends, and the running copy's answer once it has shown its window.
inline constexpr char kShowRequest[] = "brevix show\n";
inline constexpr char kShowReply[] = "shown\n";
// What `--quit` sends, and the answer once the running copy has begun to quit.
inline constexpr char kQuitRequest[] = "brevix quit\n";
inline constexpr char kQuitReply[] = "quitting\n";

}  // namespace brevix
