/*
 * Keeps one running copy per key. acquire tries a lock file in the temporary directory named after
 * the key's hash. The holder then listens on a user-only local socket of that name. A later copy
 * instead connects, writes a Qt 6.0 data stream of a magic number, its arguments and its working
 * directory, and waits for a one-byte acknowledgement, all under one five-second deadline. receive
 * parses each connection, replies, and emits secondLaunch.
 */
#include "host/single_instance.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace zendrel {

namespace {

constexpr quint32 handOverMagic = 0x5A444C31; // "ZDL1"
constexpr int handOverTimeoutMs = 5000;
constexpr char acknowledgement = '1';

QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    return name;
}

// Socket names must be short and safe on every platform.
QString socketName(const QString& key)
{
    // The SHA-1 hex digest is cut to 16 characters, so any key, however long and whatever its
    // characters, becomes "zendrel-" followed by 16 hex digits.
    QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("zendrel-") + QString::fromLatin1(digest);
}

} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    QString overridden = qEnvironmentVariable("ZENDREL_INSTANCE_KEY");
    if (!overridden.isEmpty())
        return overridden;
    return QStringLiteral("io.zendrel.app-") + userName();
}

SingleInstance::Role SingleInstance::acquire(const QStringList& arguments, const QString& workingDirectory)
{
    m_lock = std::make_unique<QLockFile>(QDir::temp().filePath(socketName(m_key) + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // stale only when its owner process is gone
    // A zero wait returns at once when another live process holds the lock. If listening fails
    // after the lock is taken, Failed is returned while this object still keeps the lock.
    if (m_lock->tryLock(0))
        return listen() ? Role::First : Role::Failed;
    m_lock.reset();
    return forward(arguments, workingDirectory) ? Role::Forwarded : Role::Failed;
}

bool SingleInstance::listen()
{
    QString name = socketName(m_key);
    // A socket left by a copy that crashed would block listening; the lock says it is dead.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
    return true;
}

bool SingleInstance::forward(const QStringList& arguments, const QString& workingDirectory)
{
    QDeadlineTimer deadline(handOverTimeoutMs);
    QLocalSocket socket;
    // The first copy may hold the lock but not be listening yet.
    for (;;) {
        socket.connectToServer(socketName(m_key));
        // Every wait takes at most what is left of the shared five-second deadline, but at least 1
        // ms, so each wait stays bounded and positive.
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired()) {
            m_error = socket.errorString();
            return false;
        }
        // Pausing 50 ms between attempts keeps the loop from spinning while the first copy starts
        // listening.
        QThread::msleep(50);
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << handOverMagic << arguments << workingDirectory;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            m_error = socket.errorString();
            return false;
        }
    }
    // Wait until the first copy has the list, so nothing is lost when this process ends.
    if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        m_error = socket.errorString();
        return false;
    }
    // Any reply other than the single acknowledgement byte counts as failure, and m_error is left
    // unchanged.
    return socket.read(1) == QByteArray(1, acknowledgement);
}

void SingleInstance::receive()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto stream = std::make_shared<QDataStream>(socket);
        stream->setVersion(QDataStream::Qt_6_0);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, stream] {
            // If the bytes so far are incomplete, the transaction rolls back, and the next
            // readyRead re-reads the whole message from its start.
            stream->startTransaction();
            quint32 magic = 0;
            QStringList arguments;
            QString workingDirectory;
            *stream >> magic >> arguments >> workingDirectory;
            if (!stream->commitTransaction())
                return; // wait for the rest
            if (magic != handOverMagic) {
                socket->abort();
                return;
            }
            socket->write(QByteArray(1, acknowledgement));
            socket->flush();
            // The acknowledgement is flushed before the signal is emitted, so the sending copy can
            // end as soon as it reads the byte.
            socket->disconnectFromServer();
            emit secondLaunch(arguments, workingDirectory);
        });
    }
}

} // namespace zendrel
