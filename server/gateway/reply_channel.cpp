#include "gateway/reply_channel.h"

#include <QIODevice>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace korvane::server {
namespace {

QString channelName()
{
    return QStringLiteral("korvane-reply-channel");
}

// A streamed body is read in blocks of this size, and the next block waits until the socket
// holds less than the high-water mark unsent: large enough to keep the connection busy, small
// enough that the TLS layer's buffers stay in the processor's cache.
constexpr qint64 streamBlockBytes = 256 * 1024;
constexpr qint64 streamHighWaterBytes = 2 * streamBlockBytes;

} // namespace

ReplyChannel *ReplyChannel::of(QTcpSocket *socket)
{
    // Found by name: the class has no meta-object of its own for findChild to tell it apart.
    if (auto *existing = socket->findChild<QObject *>(channelName(), Qt::FindDirectChildrenOnly)) {
        return static_cast<ReplyChannel *>(existing);
    }
    return new ReplyChannel(socket);
}

ReplyChannel::ReplyChannel(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    setObjectName(channelName());
    connect(socket, &QIODevice::bytesWritten, this, &ReplyChannel::flush);
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &ReplyChannel::flush);
    }
}

bool ReplyChannel::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ReplyChannel::deliver(quint64 sequence, HttpReply reply)
{
    if (sequence < m_nextWritten) {
        return;
    }
    m_ready.emplace(sequence, std::move(reply));
    flush();
}

qint64 ReplyChannel::unsentBytes() const
{
    // Over TLS the plain bytes are encrypted at once; what waits is the encrypted output.
    const auto *tls = qobject_cast<const QSslSocket *>(m_socket.data());
    return m_socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

bool ReplyChannel::pumpStream()
{
    while (m_streamLeft > 0 && unsentBytes() < streamHighWaterBytes) {
        const QByteArray block = m_stream->read(std::min(m_streamLeft, streamBlockBytes));
        if (block.isEmpty()) {
            // The head promised more than the file gave: the client must not take it as whole.
            m_stream.reset();
            m_ready.clear();
            m_socket->abort();
            return false;
        }
        m_streamLeft -= block.size();
        m_socket->write(block);
    }
    if (m_streamLeft > 0) {
        return false;
    }
    m_stream.reset();
    return true;
}

void ReplyChannel::flush()
{
    // A write may report progress before it returns; the running flush goes on by itself.
    if (m_flushing) {
        return;
    }
    m_flushing = true;
    const auto done = qScopeGuard([this] { m_flushing = false; });
    if (m_socket && m_stream && !pumpStream()) {
        return;
    }
    while (m_socket && !m_ready.empty() && m_ready.begin()->first == m_nextWritten) {
        HttpReply reply = std::move(m_ready.begin()->second);
        m_ready.erase(m_ready.begin());
        ++m_nextWritten;
        if (reply.dropConnection) {
            m_ready.clear();
            m_socket->abort();
            return;
        }
        writeHead(reply);
        if (reply.streamedBody) {
            m_stream = std::move(reply.streamedBody);
            m_streamLeft = reply.streamedLength;
            if (!pumpStream()) {
                return;
            }
        } else {
            m_socket->write(reply.body);
        }
    }
}

void ReplyChannel::writeHead(const HttpReply &reply)
{
    const qint64 length = reply.streamedBody ? reply.streamedLength : qint64(reply.body.size());
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) {
        head += "Content-Type: " + reply.contentType + "\r\n";
    }
    head +=
        "Content-Length: " + QByteArray::number(std::max(reply.declaredLength, length)) + "\r\n";
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
    }
    head += "\r\n";
    m_socket->write(head);
}

void ReplyTicket::answer(HttpReply reply) const
{
    if (channel) {
        channel->deliver(sequence, std::move(reply));
    }
}

} // namespace korvane::server
