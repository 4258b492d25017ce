/*
 * Gives the seasonal tests a page ground, a frame to paint on and a time moved by hand.
 * FakeSeasonalTime keeps the start moment, the milliseconds passed and a map of the timers still
 * to fire; the FakeSeasonalTimer objects made by its factory put themselves into that map and take
 * themselves out. Its advance() walks the time forward over the map, firing callbacks and emitting
 * ticks. The timers, the factory and the clock function hold a bare pointer to the
 * FakeSeasonalTime, so it has to outlive them.
 */
#pragma once

#include "seasonal/seasonal_frames.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace korvane::seasonal_testing {

// A local date and time.
inline QDateTime localMoment(
    int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

// `page` filled with the page's ground colour, as the program's page lies under the
// decorations.
inline void fillAsPage(QWidget &page)
{
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0xF3, 0xF0, 0xEB));
    page.setPalette(palette);
}

// A frame of `size` at device pixel ratio `ratio` over the page's ground and a faint flake
// centred on `flake`, as on screen, with `paint` painted over them.
inline QImage frameOnGround(
    QSize size, qreal ratio, QPointF flake, const std::function<void(QPainter &)> &paint)
{
    // The image has size * ratio device pixels; with the ratio set before the painter starts,
    // `paint` works in the logical units of `size`.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xF7, 0xF0, 0xE6));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x66, 0x7F, 0x92, 120));
    p.drawEllipse(flake, 30, 30);
    paint(p);
    return image;
}

// One hand-driven time for the decorations: the wall clock, the frames and the timers all move
// only when `advance` is called, timers firing in order and frames ticking every 16 ms while
// an animation listens.
class FakeSeasonalTime : public SeasonalFrames
{
public:
    explicit FakeSeasonalTime(QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(12, 0)))
        : m_start(std::move(start))
    {
    }

    qint64 nowMs() const override { return m_nowMs; }
    QDateTime wallClock() const { return m_start.addMSecs(m_nowMs); }
    // Moves the start and not the elapsed time, so due times stay valid: with 5000 ms passed, the
    // start becomes `moment` less 5 s.
    void setWallClock(const QDateTime &moment) { m_start = moment.addMSecs(-m_nowMs); }
    std::function<QDateTime()> clock()
    {
        return [this] { return wallClock(); };
    }
    SeasonalTimerFactory timers();
    int pendingTimers() const;
    bool frameTimerRuns() const { return m_ticking; }

    void advance(qint64 ms);

protected:
    void startTicking() override { m_ticking = true; }
    void stopTicking() override { m_ticking = false; }

private:
    friend class FakeSeasonalTimer;
    struct Pending
    {
        qint64 dueMs;
        std::function<void()> fire;
    };

    QDateTime m_start;
    qint64 m_nowMs = 0;
    bool m_ticking = false;
    int m_nextId = 0;
    std::map<int, Pending> m_pending;
};

class FakeSeasonalTimer : public SeasonalTimer
{
public:
    explicit FakeSeasonalTimer(FakeSeasonalTime *time)
        : m_time(time)
    {
    }
    ~FakeSeasonalTimer() override { cancel(); }

    void start(qint64 delayMs, std::function<void()> fire) override
    {
        cancel();
        // Ids start at 1, which leaves 0 to mean no timer here and in advance().
        m_id = ++m_time->m_nextId;
        // The id is cleared before `fire` runs, so the callback finds the timer no longer pending
        // and can start it again.
        m_time->m_pending[m_id] = { m_time->m_nowMs + delayMs, [this, fire = std::move(fire)] {
                                       m_id = 0;
                                       fire();
                                   } };
    }
    void cancel() override
    {
        if (m_id) {
            m_time->m_pending.erase(m_id);
            m_id = 0;
        }
    }
    bool isPending() const override { return m_id != 0; }
    qint64 dueMs() const { return m_id ? m_time->m_pending.at(m_id).dueMs : -1; }

private:
    FakeSeasonalTime *m_time;
    int m_id = 0;
};

inline SeasonalTimerFactory FakeSeasonalTime::timers()
{
    return [this] { return std::make_unique<FakeSeasonalTimer>(this); };
}

inline int FakeSeasonalTime::pendingTimers() const
{
    return int(m_pending.size());
}

inline void FakeSeasonalTime::advance(qint64 ms)
{
    const qint64 end = m_nowMs + ms;
    while (true) {
        int due = 0;
        for (const auto &[id, pending] : m_pending) {
            // Strictly earlier wins and the map runs by rising id, so of timers due together the
            // one started first fires first.
            if (pending.dueMs <= end && (!due || pending.dueMs < m_pending.at(due).dueMs)) {
                due = id;
            }
        }
        // A frame is due 16 ms after the present moment, so a timer fired at 10 ms puts the next
        // frame at 26. Without ticking, end + 1 lies out of reach.
        const qint64 nextFrame = m_ticking ? m_nowMs + 16 : end + 1;
        if (due && m_pending.at(due).dueMs <= nextFrame) {
            m_nowMs = std::max(m_nowMs, m_pending.at(due).dueMs);
            // Taken out of the map before the call, because the callback may start or cancel
            // timers and so change the map.
            std::function<void()> fire = std::move(m_pending.at(due).fire);
            m_pending.erase(due);
            fire();
            continue;
        }
        if (nextFrame <= end) {
            m_nowMs = nextFrame;
            Q_EMIT tick();
            continue;
        }
        m_nowMs = end;
        // A last tick at the end covers a remainder shorter than a frame: advance(40) from 0 ticks
        // at 16, 32 and 40.
        if (m_ticking) {
            Q_EMIT tick();
        }
        return;
    }
}

} // namespace korvane::seasonal_testing
