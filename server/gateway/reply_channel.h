#pragma once

#include "gateway/http_message.h"

#include <QObject>
#include <QPointer>

#include <map>

class QTcpSocket;

namespace korvane::server {

// The replies of one connection, written in the order their requests came even when they are
// answered out of order (a client may send the next request before the first is answered). A
// streamed body goes out in blocks as the socket drains, so a large object is never copied
// whole into the socket's (and TLS layer's) buffers; the replies behind it wait for its end.
class ReplyChannel : public QObject
{
public:
    static ReplyChannel *of(QTcpSocket *socket);

    quint64 open() { return m_nextOpened++; }
    void deliver(quint64 sequence, HttpReply reply);
    bool isConnected() const;

private:
    explicit ReplyChannel(QTcpSocket *socket);
    void flush();
    void writeHead(const HttpReply &reply);
    // Writes blocks of the streamed body while the socket holds little unsent; true once it is all
    // sent.
    bool pumpStream();
    qint64 unsentBytes() const;

    QPointer<QTcpSocket> m_socket;
    quint64 m_nextOpened = 0;
    quint64 m_nextWritten = 0;
    std::map<quint64, HttpReply> m_ready;
    std::shared_ptr<QIODevice> m_stream;
    qint64 m_streamLeft = 0;
    bool m_flushing = false;
};

// One request's place on its connection; answering twice or after the client left does nothing.
struct ReplyTicket
{
    QPointer<ReplyChannel> channel;
    quint64 sequence = 0;

    void answer(HttpReply reply) const;
    bool isConnected() const { return channel && channel->isConnected(); }
};

} // namespace korvane::server
