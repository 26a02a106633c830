#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "app/instance_folder.h"
#include "store/file_access.h"

namespace brevix {

namespace {

// How long a later copy keeps trying: the running copy may be between taking the lock and listening,
// or just ending.
constexpr int kClaimMs = 5000;
constexpr int kRetryMs = 50;
// A connection that sends no well-formed request in this time is dropped.
constexpr int kRequestMs = 2000;

QString canonical_data_path(const QString& data_file) {
    const QFileInfo info(data_file);
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty()) return whole;
    // The file may not exist yet; its folder gives the canonical part.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

bool ask_to_show(const QString& socket_path) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(1000)) return false;
    const QByteArray request(kShowRequest);
    if (socket.write(request) != request.size() || !socket.waitForBytesWritten(1000)) return false;
    const QByteArray reply(kShowReply);
    QByteArray answer;
    QDeadlineTimer deadline(3000);
    while (answer.size() < reply.size() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        answer += socket.read(reply.size() - answer.size());
    }
    return answer == reply;
}

}  // namespace

namespace {

QString hashed_key(const QString& prefix, const QString& name, const QString& user) {
    const QByteArray identity = (name + QChar(u'\n') + user).toUtf8();
    return prefix + QString::fromLatin1(
                        QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24));
}

}  // namespace

QString instance_key(const QString& data_file, const QString& user) {
    return hashed_key(QStringLiteral("brevix-"), canonical_data_path(data_file), user);
}

QString identity_key(const QString& identity, const QString& user) {
    return hashed_key(QStringLiteral("brevix-file-"), identity, user);
}

SingleInstance::SingleInstance(const QString& data_file, QString directory, QObject* parent)
    : QObject(parent), data_file_(data_file), directory_(std::move(directory)) {}

SingleInstance::~SingleInstance() {
    release();
}

void SingleInstance::release() {
    // The sockets go before the locks, so that a copy that finds a lock free never finds our socket.
    for (QLocalServer* server : servers_) delete server;
    servers_.clear();
    locks_.clear();
}

QString SingleInstance::lock_path() const {
    return QDir(directory_).filePath(key_ + QStringLiteral(".lock"));
}

QString SingleInstance::socket_path() const {
    return QDir(directory_).filePath(key_ + QStringLiteral(".socket"));
}

Result<SingleInstance::Role> SingleInstance::claim() {
    if (directory_.isEmpty()) {
        Result<QString> folder = instance_folder();
        if (!folder) return fail(folder.error());
        directory_ = *folder;
    } else if (Result<> made = make_private_folder(directory_); !made) {
        return fail(made.error());
    }
    // The folder belongs to the user alone, so its owner names the user on every system.
    const QString user = QString::number(QFileInfo(directory_).ownerId());
    key_ = instance_key(data_file_, user);
    QStringList keys{key_};
    if (const auto identity = file_identity(data_file_)) keys << identity_key(*identity, user);

    QDeadlineTimer deadline(kClaimMs);
    for (;;) {
        // Every lock, or none: a copy that holds one of them runs, and is asked to show itself.
        QString held;
        for (const QString& key : keys) {
            auto lock = std::make_unique<QLockFile>(QDir(directory_).filePath(key + QStringLiteral(".lock")));
            // A running copy may hold the lock for days: it is stale only when its process is gone.
            lock->setStaleLockTime(0);
            if (lock->tryLock(0)) {
                locks_.push_back(std::move(lock));
                continue;
            }
            if (lock->error() != QLockFile::LockFailedError) {
                release();
                return fail(QStringLiteral("Brevix's lock file %1 cannot be written.")
                                .arg(lock->fileName())
                                .toStdString());
            }
            held = key;
            break;
        }
        if (held.isEmpty()) {
            for (const QString& key : keys) {
                if (Result<> listening = listen(key); !listening) {
                    release();
                    return fail(listening.error());
                }
            }
            return Role::kFirst;
        }
        release();
        if (ask_to_show(QDir(directory_).filePath(held + QStringLiteral(".socket"))))
            return Role::kHandedOver;
        if (deadline.hasExpired()) break;
        QThread::msleep(kRetryMs);
    }
    return fail(
        "Brevix is already running with this data file but does not answer.\n\nEnd it, then start "
        "Brevix again.");
}

Result<> SingleInstance::listen(const QString& key) {
    auto* server = new QLocalServer(this);
    servers_.push_back(server);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QDir(directory_).filePath(key + QStringLiteral(".socket"));
    // A socket left by a copy that crashed; holding the lock, no running copy can own it.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        return fail(
            QStringLiteral("Brevix cannot listen on %1: %2").arg(path, server->errorString()).toStdString());
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) serve(socket);
    });
    return {};
}

void SingleInstance::serve(QLocalSocket* socket) {
    // Only the exact request counts; anything else, or too much, or too late, is dropped unanswered.
    auto received = std::make_shared<QByteArray>();
    const QByteArray request(kShowRequest);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received, request] {
        *received += socket->read(request.size() - received->size());
        if (*received == request) {
            socket->write(kShowReply);
            socket->flush();
            socket->disconnectFromServer();
            emit show_requested();
        } else if (!request.startsWith(*received)) {
            socket->abort();
            socket->deleteLater();
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kRequestMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

}  // namespace brevix
