#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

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

QString instance_key(const QString& data_file, const QString& user) {
    const QByteArray identity = (canonical_data_path(data_file) + QChar(u'\n') + user).toUtf8();
    return QStringLiteral("brevix-") +
           QString::fromLatin1(
               QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::SingleInstance(const QString& data_file, QString directory, QObject* parent)
    : QObject(parent), directory_(std::move(directory)) {
    if (directory_.isEmpty()) directory_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The runtime directory belongs to the user alone, so its owner names the user on every system.
    key_ = instance_key(data_file, QString::number(QFileInfo(directory_).ownerId()));
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so that a copy that finds the lock free never finds our socket.
    delete server_;
    server_ = nullptr;
    lock_.reset();
}

QString SingleInstance::lock_path() const {
    return QDir(directory_).filePath(key_ + QStringLiteral(".lock"));
}

QString SingleInstance::socket_path() const {
    return QDir(directory_).filePath(key_ + QStringLiteral(".socket"));
}

SingleInstance::Claim SingleInstance::claim() {
    if (directory_.isEmpty() || !QDir().mkpath(directory_))
        return {Role::kUnguarded, QStringLiteral("There is no private folder for Brevix's lock file.")};
    lock_ = std::make_unique<QLockFile>(lock_path());
    // A running copy may hold the lock for days: it is stale only when its process is gone.
    lock_->setStaleLockTime(0);
    QDeadlineTimer deadline(kClaimMs);
    for (;;) {
        if (lock_->tryLock(0)) {
            if (const Result<> listening = listen(); !listening)
                return {Role::kUnguarded, QString::fromStdString(listening.error())};
            return {Role::kFirst, {}};
        }
        if (lock_->error() != QLockFile::LockFailedError)
            return {Role::kUnguarded,
                    QStringLiteral("Brevix's lock file %1 cannot be written.").arg(lock_path())};
        if (ask_to_show(socket_path())) return {Role::kHandedOver, {}};
        if (deadline.hasExpired()) break;
        QThread::msleep(kRetryMs);
    }
    return {Role::kNoAnswer,
            QStringLiteral("Brevix is already running with this data file but does not answer.")};
}

Result<> SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a copy that crashed; holding the lock, no running copy can own it.
    QLocalServer::removeServer(socket_path());
    if (!server_->listen(socket_path())) {
        return fail(QStringLiteral("Brevix cannot listen on %1: %2")
                        .arg(socket_path(), server_->errorString())
                        .toStdString());
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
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
