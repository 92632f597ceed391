/*
 * Keeps one primary instance per folder: becomePrimary takes a lock file and listens on a local
 * socket there, and a later launch calls handOff to send its paths. The message is one compact
 * JSON line whose "open" key holds an array of paths, answered by an "ok" line. The primary reads
 * each client in readClient, keeps only absolute paths, replies, closes the connection and emits
 * openRequested. The lock and server live as long as the object.
 */
#include "App/AppInstanceChannel.h"

#include "submodules/SharedSource/Shared/FileHelper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>

namespace {
// Limit, 4 MiB, both for the bytes buffered from one client and for the one line read.
constexpr qint64 kMaxMessage = 4 * 1024 * 1024;
}

AppInstanceChannel::AppInstanceChannel(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

AppInstanceChannel::~AppInstanceChannel()
{
    if (m_server)
        m_server->close();
}

QString AppInstanceChannel::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Used only when the variable is set and the folder exists.
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/trelvio");
    // Without a runtime folder: the private per-user temporary folder.
    return FileHelper::getTemporaryPath() + QStringLiteral("/instance");
}

QString AppInstanceChannel::socketPath() const
{
    return m_folder + QStringLiteral("/instance.socket");
}

bool AppInstanceChannel::becomePrimary()
{
    // Already primary: the held lock and server stay as they are.
    if (m_server)
        return true;
    QDir().mkpath(m_folder);
    ::chmod(QFile::encodeName(m_folder).constData(), 0700);
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    // The lock of an instance that died is taken over (its process is gone).
    m_lock->setStaleLockTime(0);
    // A timeout of 0 makes tryLock return at once instead of waiting.
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Runs only once the lock is held, so a socket file already at the path is not that of a
    // running primary.
    QLocalServer::removeServer(socketPath());
    // On failure the lock is released too, so isPrimary stays false and another launch can try.
    if (!m_server->listen(socketPath())) {
        delete m_server;
        m_server = nullptr;
        m_lock.reset();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Takes every pending connection, since one signal can stand for several.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
            // Bytes that arrived before readyRead was connected are read now.
            if (socket->bytesAvailable() > 0)
                readClient(socket);
        }
    });
    return true;
}

void AppInstanceChannel::readClient(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > kMaxMessage) {
        socket->abort();
        return;
    }
    // Waits for a full newline-ended line; later readyRead signals call again.
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(kMaxMessage);
    // Invalid JSON gives an empty object, so the client still gets "ok" and openRequested carries
    // no paths, which the header treats as a request to show the window.
    const QJsonObject message = QJsonDocument::fromJson(line).object();
    QStringList paths;
    for (const QJsonValue& v : message.value(QStringLiteral("open")).toArray()) {
        const QString path = v.toString();
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            paths << path;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    // Emitted after the reply is sent, so the sender is not kept waiting on the handlers.
    emit openRequested(paths);
}

bool AppInstanceChannel::handOff(const QStringList& paths, int timeoutMs) const
{
    QJsonArray list;
    for (const QString& path : paths)
        list.append(path);
    QJsonObject message;
    message[QStringLiteral("open")] = list;
    // Compact JSON holds no raw newline, so the added one marks the end of the message.
    const QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';

    // The running instance may still be starting: try again for a while.
    QDeadlineTimer deadline(timeoutMs);
    // Only connection failures are retried, about every 100 ms plus up to 500 ms each; once
    // connected there is one attempt, and no "ok" returns false.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(500)) {
            socket.write(bytes);
            socket.flush();
            // Each wait is at least 100 ms even when little time remains; with a 5000 ms timeout
            // and a connection after 1200 ms, the first read waits up to about 3800 ms.
            while (!socket.canReadLine() && socket.waitForReadyRead(int(std::max<qint64>(100, deadline.remainingTime())))) {
            }
            if (socket.canReadLine() && socket.readLine().startsWith("ok"))
                return true;
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}
