/*
 * Stands in for the realtime client's clock and network link, so a test decides when timers fire
 * and when messages arrive. The client gets timers from `create` and sockets from `factory()`; the
 * test then moves the clock with `advance` and acts on the newest socket through the service. Text
 * the client sends is parsed into `sent`, while text for the client goes out through the socket's
 * signals. Timers and sockets hold plain references to their maker, which must outlive them.
 */
#pragma once

#include "base/json.h"
#include "cloud/realtime/backend_realtime_client.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane::testing {

// Timers on a manual clock: `advance` fires every timer whose time has come, in time order.
class FakeRealtimeTimers : public RealtimeTimers
{
public:
    // State shared between a timer and the clock. The clock keeps its own share, so a slot stays
    // listed after its timer is gone; an empty `dueAt` means it will not fire.
    struct Slot
    {
        std::function<void()> fired;
        std::optional<qint64> dueAt;
    };

    class Timer : public RealtimeTimer
    {
    public:
        Timer(FakeRealtimeTimers &owner, std::shared_ptr<Slot> slot)
            : m_owner(owner)
            , m_slot(std::move(slot))
        {
        }
        ~Timer() override { m_slot->dueAt.reset(); }
        void start(std::chrono::milliseconds delay) override
        {
            m_slot->dueAt = m_owner.now + delay.count();
        }
        void stop() override { m_slot->dueAt.reset(); }
        bool isActive() const override { return m_slot->dueAt.has_value(); }

    private:
        FakeRealtimeTimers &m_owner;
        std::shared_ptr<Slot> m_slot;
    };

    qint64 now = 0;
    std::vector<std::shared_ptr<Slot>> slots;

    std::unique_ptr<RealtimeTimer> create(std::function<void()> fired) override
    {
        slots.push_back(std::make_shared<Slot>(Slot{ std::move(fired), std::nullopt }));
        return std::make_unique<Timer>(*this, slots.back());
    }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 until = now + by.count();
        // Each pass searches again, because a callback may start, stop or create timers. On equal
        // due times the earlier created one goes first, as the comparison is strict. A timer that
        // restarts itself every 10 ms fires at 10 and 20 under an advance of 25 from 0, and is
        // left due at 30.
        for (;;) {
            std::shared_ptr<Slot> next;
            for (const auto &slot : slots) {
                if (slot->dueAt && *slot->dueAt <= until
                    && (!next || *slot->dueAt < *next->dueAt)) {
                    next = slot;
                }
            }
            if (!next) {
                break;
            }
            // The clock stands at the due time and the slot is cleared before the callback runs,
            // so a timer restarted there counts from that moment and keeps its new due time.
            now = *next->dueAt;
            next->dueAt.reset();
            next->fired();
        }
        now = until;
    }
};

class FakeRealtimeSocket;

// The realtime service as the client's sockets see it: every socket made, what was sent on
// the open one, and messages or a lost link delivered by the test.
struct FakeRealtimeService
{
    // Borrowed pointers: each socket removes itself on destruction, so `current()` falls back to
    // the one made before it, or to null.
    std::vector<FakeRealtimeSocket *> sockets; // made so far, newest last
    QList<Json> sent;
    bool openAtOnce = true;

    BackendRealtimeClient::SocketFactory factory();
    FakeRealtimeSocket *current() const { return sockets.empty() ? nullptr : sockets.back(); }
    void deliver(const Json &message);
    void accept();
    void dropLink();

    QList<Json> sentOfType(const char *type) const
    {
        QList<Json> found;
        for (const Json &message : sent) {
            if (message["type"] == type) {
                found.append(message);
            }
        }
        return found;
    }
};

class FakeRealtimeSocket : public BackendRealtimeSocket
{
public:
    explicit FakeRealtimeSocket(FakeRealtimeService &service)
        : m_service(service)
    {
    }
    ~FakeRealtimeSocket() override
    {
        auto &all = m_service.sockets;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }

    bool isOpen() const { return m_open; }
    bool wasOpened() const { return m_openCalled; }

    void open() override
    {
        m_openCalled = true;
        if (m_service.openAtOnce) {
            accept();
        }
    }
    void sendText(const QString &text) override
    {
        m_service.sent.append(parseJson(text.toStdString()));
    }
    void close() override { drop(); }

    void accept()
    {
        m_open = true;
        Q_EMIT opened();
    }
    // Clears both flags before the signal, so closing again, even from a handler of `closed`, does
    // not emit a second time. A socket that was never opened stays silent.
    void drop()
    {
        if (!m_openCalled) {
            return;
        }
        m_openCalled = false;
        m_open = false;
        Q_EMIT closed();
    }
    void deliver(const Json &message)
    {
        Q_EMIT textReceived(QString::fromStdString(writeJson(message)));
    }

private:
    FakeRealtimeService &m_service;
    bool m_open = false;
    bool m_openCalled = false;
};

inline BackendRealtimeClient::SocketFactory FakeRealtimeService::factory()
{
    return [this] {
        auto socket = std::make_unique<FakeRealtimeSocket>(*this);
        sockets.push_back(socket.get());
        return socket;
    };
}

inline void FakeRealtimeService::deliver(const Json &message)
{
    current()->deliver(message);
}

inline void FakeRealtimeService::accept()
{
    current()->accept();
}

inline void FakeRealtimeService::dropLink()
{
    current()->drop();
}

} // namespace korvane::testing
