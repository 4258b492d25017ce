/*
 * Runs database jobs on worker threads and hands each reply back to the thread of the object that
 * asked. A job goes from run to a worker, where runWithRetry borrows a connection, runs the job
 * through runPooledJob and puts the connection back into m_idle. The mutex guards m_idle alone,
 * since the workers share it. An exception inside a job ends as the reply of internalError, so the
 * worker still has something to deliver.
 */
#include "gateway/pg_pool.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

namespace korvane::server {

PgPool::PgPool(std::string connectionInfo, int size)
    : m_connectionInfo(std::move(connectionInfo))
{
    m_threads.setMaxThreadCount(size);
    m_threads.setExpiryTimeout(-1);
}

PgPool::~PgPool()
{
    // Queued jobs hold this and use m_idle, which is destroyed before m_threads, so they must
    // finish here, before any member goes.
    m_threads.waitForDone();
}

std::unique_ptr<PgConnection> PgPool::connect() const
{
    return std::make_unique<PgConnection>(m_connectionInfo);
}

std::unique_ptr<PgConnection> PgPool::borrow()
{
    {
        std::lock_guard lock(m_mutex);
        while (!m_idle.empty()) {
            auto connection = std::move(m_idle.back());
            m_idle.pop_back();
            if (!connection->isBroken()) {
                return connection;
            }
        }
    }
    // Opening a connection blocks, so it happens after the lock is released and other workers can
    // borrow or give back meanwhile.
    return connect();
}

void PgPool::giveBack(std::unique_ptr<PgConnection> connection)
{
    if (connection->isBroken()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_idle.push_back(std::move(connection));
}

namespace {

HttpReply runPooledJob(const PgPool::Job &job, PgConnection &connection)
{
    connection.startJob();
    try {
        return job(connection);
    } catch (...) {
        return internalError();
    }
}

} // namespace

HttpReply PgPool::runWithRetry(const Job &job)
{
    try {
        auto connection = borrow();
        HttpReply reply = runPooledJob(job, *connection);
        // A lost connection kept nothing of a job that had not begun or was reading; a write
        // may have committed, and its caller decides what to do about it.
        if (connection->isBroken() && (!connection->hasWorked() || connection->isReading())) {
            qWarning("korvane_cloud_server: a pooled database connection was lost before its "
                     "call began or during a read; the call runs again on a new connection");
            // If this throws, the outer catch answers 500 and the first reply is dropped. The
            // second run is not repeated, even when its connection breaks too.
            connection = connect();
            reply = runPooledJob(job, *connection);
        }
        giveBack(std::move(connection));
        return reply;
    } catch (...) {
        return internalError(); // no connection could be made
    }
}

void PgPool::run(Job job, QObject *context, Done done)
{
    QPointer<QObject> guard(context);
    m_threads.start([this, job = std::move(job), guard, done = std::move(done)]() mutable {
        HttpReply reply = runWithRetry(job);
        if (guard) {
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done = std::move(done), reply = std::move(reply)]() mutable {
                    if (guard) {
                        done(std::move(reply));
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

HttpReply internalError()
{
    return HttpReply::json(500,
        Json{ { "code", "XX000" }, { "message", "Internal server error" }, { "details", nullptr },
            { "hint", nullptr } });
}

} // namespace korvane::server
