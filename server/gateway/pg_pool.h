#pragma once

#include "gateway/http_message.h"
#include "gateway/pg_connection.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::server {

// A small pool of blocking libpq connections worked by a thread pool of the same size. A job
// borrows one connection for its whole run and its reply comes back on the owner's thread, so
// a slow statement holds one worker and nothing else. A job whose connection was lost before
// its first statement succeeded (the database ended it while idle), or while it was reading
// (PgConnection::declareReading), runs once more on a new connection.
class PgPool
{
public:
    using Job = std::function<HttpReply(PgConnection &)>;
    using Done = std::function<void(HttpReply)>;

    PgPool(std::string connectionInfo, int size);
    ~PgPool();

    // Runs job on a worker; done is called on context's thread (never when context has gone).
    void run(Job job, QObject *context, Done done);
    // Blocking use on the calling thread (start-up, migrations).
    std::unique_ptr<PgConnection> connect() const;
    const std::string &connectionInfo() const { return m_connectionInfo; }

private:
    HttpReply runWithRetry(const Job &job);
    std::unique_ptr<PgConnection> borrow();
    void giveBack(std::unique_ptr<PgConnection> connection);

    std::string m_connectionInfo;
    QThreadPool m_threads;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
};

// Failures inside a job that are not the database's own become a 500 without detail.
HttpReply internalError();

} // namespace korvane::server
