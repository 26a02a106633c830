#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

#include "base/result.h"

class QLocalServer;
class QLocalSocket;

namespace brevix {

// One running copy per user and data file. The first copy holds a lock file and listens on a local
// socket that only its user can reach; a later copy finds the lock taken, asks the running copy to
// show its window and ends. A lock left by a copy that crashed is taken over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { kFirst, kHandedOver, kNoAnswer, kUnguarded };

    // `directory` holds the lock and the socket; it must be private to the user (by default Qt's
    // runtime directory, which Qt checks is).
    explicit SingleInstance(const QString& data_file, QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // kFirst: this copy runs, and `show_requested` fires for each later start. kHandedOver: a running
    // copy has shown its window. kNoAnswer: a running copy holds the lock but does not answer.
    // kUnguarded: no lock can be kept here; this copy may run, unguarded. The last two say why.
    struct Claim {
        Role role;
        QString reason;
    };
    Claim claim();

    QString lock_path() const;
    QString socket_path() const;

signals:
    void show_requested();

private:
    Result<> listen();
    void serve(QLocalSocket* socket);

    QString directory_;
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The name every copy of this user with this data file shares: a hash, so that no path leaks into
// the name of a socket and its length stays within the system's limit.
QString instance_key(const QString& data_file, const QString& user);

// What a later copy sends, and the running copy's answer once it has shown its window.
inline constexpr char kShowRequest[] = "brevix show\n";
inline constexpr char kShowReply[] = "shown\n";

}  // namespace brevix
