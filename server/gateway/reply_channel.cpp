#include "gateway/reply_channel.h"

#include <QTcpSocket>

#include <algorithm>

namespace korvane::server {
namespace {

QString channelName()
{
    return QStringLiteral("korvane-reply-channel");
}

} // namespace

ReplyChannel *ReplyChannel::of(QTcpSocket *socket)
{
    // Found by name: the class has no meta-object of its own for findChild to tell it apart.
    if (auto *existing = socket->findChild<QObject *>(channelName(), Qt::FindDirectChildrenOnly)) {
        return static_cast<ReplyChannel *>(existing);
    }
    return new ReplyChannel(socket);
}

ReplyChannel::ReplyChannel(QTcpSocket *socket) : QObject(socket), m_socket(socket)
{
    setObjectName(channelName());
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

void ReplyChannel::flush()
{
    while (m_socket && !m_ready.empty() && m_ready.begin()->first == m_nextWritten) {
        HttpReply reply = std::move(m_ready.begin()->second);
        m_ready.erase(m_ready.begin());
        ++m_nextWritten;
        if (reply.dropConnection) {
            m_ready.clear();
            m_socket->abort();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty()) {
            head += "Content-Type: " + reply.contentType + "\r\n";
        }
        head += "Content-Length: " + QByteArray::number(std::max(reply.declaredLength, qint64(reply.body.size())))
              + "\r\n";
        for (const auto &[name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "\r\n";
        m_socket->write(head);
        m_socket->write(reply.body);
    }
}

void ReplyTicket::answer(HttpReply reply) const
{
    if (channel) {
        channel->deliver(sequence, std::move(reply));
    }
}

} // namespace korvane::server
