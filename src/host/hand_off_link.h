#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace korvane {

// The hand-off of a sibling request between two processes of one user, over a local socket
// in the instance's owner-only folder. Format notes: the sender writes the message's tag and
// its byte count (4 bytes each, little-endian) and then the UTF-16LE text of
// `encodeHandOff`; the receiver answers one byte, 1 when it took the request and 0 when not.

// The primary window's end: listens on `serverPath` (only this user may connect) and hands each
// message to `receive`.
class HandOffServer : public QObject
{
public:
    using Receive = std::function<bool(std::uint32_t tag, const QByteArray &bytes)>;

    HandOffServer(Receive receive, QObject *parent = nullptr);
    // False when the name cannot be listened on (a stale socket of a dead primary is removed
    // first: only the holder of the instance lock listens).
    bool listen(const QString &serverPath);

private:
    void accept();
    void read(QLocalSocket *socket);

    Receive m_receive;
    QLocalServer *m_server;
};

// The later launch's end. Connects to the primary window's server, trying `attempts` times
// `intervalMs` apart (the primary may still be making its window); the number of tries made
// goes to `tries`.
bool connectToPrimary(QLocalSocket &socket, const QString &serverPath, int attempts, int intervalMs,
    int *tries = nullptr);
// Sends one message on the connected socket: false when the primary refuses it or no answer
// comes within `timeoutMs`.
bool sendHandOff(QLocalSocket &socket, std::uint32_t tag, const QByteArray &bytes, int timeoutMs);

// Whether the process at the other end of `socket` runs as this user; true where the system
// cannot tell (the folder's rights then keep others out).
bool isSameUserPeer(const QLocalSocket &socket);

} // namespace korvane
