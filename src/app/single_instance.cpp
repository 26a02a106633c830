#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "app/instance_folder.h"
#include "app/one_copy_lock.h"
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

// Sends `request` to the copy listening on `socket_path`; whether it gave `reply`.
bool ask(const QString& socket_path, const char* request, const char* reply) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(1000)) return false;
    const QByteArray bytes(request);
    if (socket.write(bytes) != bytes.size() || !socket.waitForBytesWritten(1000)) return false;
    const QByteArray expected(reply);
    QByteArray answer;
    QDeadlineTimer deadline(3000);
    while (answer.size() < expected.size() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        answer += socket.read(expected.size() - answer.size());
    }
    return answer == expected;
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

Result<QStringList> SingleInstance::prepare_keys() {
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
    return keys;
}

Result<QString> SingleInstance::take_locks(const QStringList& keys) {
    for (const QString& key : keys) {
        auto lock = std::make_unique<OneCopyLock>(QDir(directory_).filePath(key + QStringLiteral(".lock")));
        const Result<bool> taken = lock->try_lock();
        if (taken && *taken) {
            locks_.push_back(std::move(lock));
            continue;
        }
        release();
        if (!taken) return fail(taken.error());
        return key;
    }
    return QString();
}

Result<SingleInstance::Role> SingleInstance::claim() {
    const Result<QStringList> keys = prepare_keys();
    if (!keys) return fail(keys.error());
    QDeadlineTimer deadline(kClaimMs);
    for (;;) {
        const Result<QString> held = take_locks(*keys);
        if (!held) return fail(held.error());
        if (held->isEmpty()) {
            for (const QString& key : *keys) {
                if (Result<> listening = listen(key); !listening) {
                    release();
                    return fail(listening.error());
                }
            }
            return Role::kFirst;
        }
        if (ask(QDir(directory_).filePath(*held + QStringLiteral(".socket")), kShowRequest, kShowReply))
            return Role::kHandedOver;
        if (deadline.hasExpired()) break;
        QThread::msleep(kRetryMs);
    }
    return fail(
        "Brevix is already running with this data file but does not answer.\n\nEnd it, then start "
        "Brevix again.");
}

Result<SingleInstance::Quit> SingleInstance::request_quit(int patience_ms) {
    const Result<QStringList> keys = prepare_keys();
    if (!keys) return fail(keys.error());
    QDeadlineTimer deadline(patience_ms);
    bool answered = false;
    for (;;) {
        const Result<QString> held = take_locks(*keys);
        if (!held) return fail(held.error());
        if (held->isEmpty()) {
            // Free locks mean no copy runs: taken only to look, they are given back at once.
            release();
            return answered ? Quit::kEnded : Quit::kNoneRan;
        }
        // Once it has said it quits, it is not asked again: it is ending.
        if (!answered)
            answered =
                ask(QDir(directory_).filePath(*held + QStringLiteral(".socket")), kQuitRequest, kQuitReply);
        if (deadline.hasExpired()) break;
        QThread::msleep(kRetryMs);
    }
    const QString seconds = QString::number((patience_ms + 999) / 1000);
    if (answered) {
        return fail(QStringLiteral("Brevix was asked to quit but is still running after %1 seconds.")
                        .arg(seconds)
                        .toStdString());
    }
    return fail(QStringLiteral("Brevix is running with this data file but does not answer, so it could not "
                               "be asked to quit (waited %1 seconds).")
                    .arg(seconds)
                    .toStdString());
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
    // Only an exact request counts; anything else, or too much, or too late, is dropped unanswered.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
        const QByteArray show(kShowRequest);
        const QByteArray quit(kQuitRequest);
        *received += socket->read(std::max(show.size(), quit.size()) - received->size());
        if (*received == show) {
            socket->write(kShowReply);
            socket->flush();
            socket->disconnectFromServer();
            emit show_requested();
        } else if (*received == quit) {
            emit quit_requested();
            // The event loop may not run again: the answer is written before returning to it.
            socket->write(kQuitReply);
            socket->waitForBytesWritten(1000);
            socket->disconnectFromServer();
        } else if (!show.startsWith(*received) && !quit.startsWith(*received)) {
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
