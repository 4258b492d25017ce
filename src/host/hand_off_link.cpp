/*
 * Carries one sibling request from a later launch to the primary window over a local socket. The
 * sender retries until it connects, writes one framed message and blocks for a one-byte verdict.
 * The server is driven by signals instead: it gathers the message, passes it to its callback and
 * sends back the callback's result. A connection serves a single message, and the server closes it
 * after answering.
 */
#include "host/hand_off_link.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

constexpr qsizetype headerBytes = 8;
// The receiver's own limit; larger messages are refused before they are read.
constexpr quint32 maxMessageBytes = 65536;

} // namespace

bool isSameUserPeer(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX) && defined(SO_PEERCRED)
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length)
        != 0) {
        return false;
    }
    return credentials.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

HandOffServer::HandOffServer(Receive receive, QObject *parent)
    : QObject(parent)
    , m_receive(std::move(receive))
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandOffServer::accept);
}

bool HandOffServer::listen(const QString &serverPath)
{
    // Clears the path even when a live server uses it, so the caller must already hold the
    // instance lock.
    QLocalServer::removeServer(serverPath);
    return m_server->listen(serverPath);
}

void HandOffServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connected before the peer check, so a socket aborted there is deleted too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUserPeer(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes that arrived before readyRead was connected may bring no further signal, so look
        // at them now.
        read(socket);
    }
}

void HandOffServer::read(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < headerBytes) {
        return;
    }
    // Peeking keeps the header buffered, so a call that returns early can start over on the next
    // signal. A count of 10 needs 18 bytes present before any are consumed.
    QByteArray header = socket->peek(headerBytes);
    const quint32 tag = qFromLittleEndian<quint32>(header.constData());
    const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
    bool taken = false;
    if (size <= maxMessageBytes) {
        if (socket->bytesAvailable() < headerBytes + qint64(size)) {
            return; // the rest is still on its way
        }
        socket->read(headerBytes);
        taken = m_receive(tag, socket->read(size));
    }
    // Bytes that come later must not produce a second answer.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->write(QByteArray(1, taken ? '\1' : '\0'));
    socket->flush();
    socket->disconnectFromServer();
}

bool connectToPrimary(
    QLocalSocket &socket, const QString &serverPath, int attempts, int intervalMs, int *tries)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (tries) {
            *tries = attempt;
        }
        socket.connectToServer(serverPath);
        if (socket.waitForConnected(intervalMs)) {
            return true;
        }
        // Drops the unfinished attempt so the socket can connect again. The pause is skipped after
        // the last try: three attempts sleep twice.
        socket.abort();
        if (attempt < attempts) {
            QThread::msleep(intervalMs);
        }
    }
    return false;
}

bool sendHandOff(QLocalSocket &socket, std::uint32_t tag, const QByteArray &bytes, int timeoutMs)
{
    // One deadline covers the whole exchange, so repeated wake-ups cannot stretch the wait beyond
    // the timeout.
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray message(headerBytes, Qt::Uninitialized);
    qToLittleEndian<quint32>(tag, message.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), message.data() + 4);
    message += bytes;
    socket.write(message);
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.read(1) == QByteArray(1, '\1');
}

} // namespace korvane
