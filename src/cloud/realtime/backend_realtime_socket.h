#pragma once

#include <QObject>
#include <QString>

namespace korvane {

// The text-message link to the backend's realtime service. `open` starts connecting; the
// socket reports `opened` once it can send, every received text, and `closed` when the link
// ends or could not be made (then it may be opened again). Tests put an in-process fake here.
class BackendRealtimeSocket : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void open() = 0;
    virtual void sendText(const QString &text) = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void opened();
    void textReceived(const QString &text);
    void closed();
};

} // namespace korvane
