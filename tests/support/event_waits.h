#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>

#include <ostream>

// Failure messages show texts as texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace korvane::testing {

// Runs the event loop until `done` holds or the bound passes; the bound only keeps a broken
// test from hanging. Once `done` has held the wait is over: it is not asked again, since a state
// seen for a moment may have moved on by a second look.
template <typename Predicate>
bool runUntil(Predicate done, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a few passes, as far as a chain of steps goes: the end of a watched
// future reaches its handler from the event loop, and what that handler finishes the next
// handler one pass later.
inline void settle(int passes = 16)
{
    for (int pass = 0; pass < passes; ++pass) {
        QCoreApplication::processEvents();
    }
}

template <typename T>
bool waitFor(const QFuture<T> &future)
{
    return runUntil([&] { return future.isFinished(); });
}

} // namespace korvane::testing
