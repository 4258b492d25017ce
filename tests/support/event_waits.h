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
// test from hanging.
template <typename Predicate>
bool runUntil(Predicate done, int milliseconds = 20000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

template <typename T>
bool waitFor(const QFuture<T> &future)
{
    return runUntil([&] { return future.isFinished(); });
}

} // namespace korvane::testing
