#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;

namespace korvane::server {

// A failure the database reported, with its SQLSTATE; the gateway maps it to a status.
struct PgError
{
    std::string sqlstate;
    std::string message;
    std::string detail;
    std::string hint;
};

class PgFailure : public std::runtime_error
{
public:
    explicit PgFailure(PgError error)
        : std::runtime_error(error.message)
        , m_error(std::move(error))
    {
    }
    const PgError &error() const { return m_error; }

private:
    PgError m_error;
};

// What PostgreSQL says of text holding U+0000, which it cannot store.
PgError nulTextError();

using PgValue = std::optional<std::string>;
using PgParams = std::vector<PgValue>;

struct PgRows
{
    std::vector<std::string> columns;
    std::vector<std::vector<PgValue>> rows;

    bool empty() const { return rows.empty(); }
    // The first column of the first row; absent for no row or SQL NULL.
    PgValue scalar() const
    {
        return rows.empty() || rows.front().empty() ? PgValue{} : rows.front().front();
    }
};

// One blocking libpq connection. Values always travel as bound text parameters, never spliced
// into the statement; a value holding U+0000 is refused (PgFailure nulTextError()), since libpq
// would end it there.
class PgConnection
{
public:
    explicit PgConnection(const std::string &connectionInfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PgRows exec(const std::string &sql, const PgParams &params = {});
    // Runs a script of several statements (migrations); no parameters.
    void execScript(const std::string &sql);
    // Identifier quoting by libpq.
    std::string quoteIdentifier(const std::string &name);
    bool isBroken() const;
    pg_conn *handle() const { return m_conn; }
    // Whether a statement succeeded since the last startJob(): a connection lost before that
    // did nothing the database kept.
    bool hasWorked() const { return m_worked; }
    // What the job's statements from here on do. A job that loses its connection while reading
    // (nothing it ran can have changed anything) runs again on a new connection; one that may
    // have written does not. declareReadOnly() reads for the rest of the job and makes a
    // transaction it is in read-only, so that the database holds the job to it.
    void declareReading() { m_reading = true; }
    void declareReadOnly();
    void declareWriting() { m_reading = false; }
    bool isReading() const { return m_reading; }
    void startJob()
    {
        m_worked = false;
        m_reading = false;
    }

private:
    pg_conn *m_conn = nullptr;
    bool m_worked = false;
    bool m_reading = false;
};

// BEGIN … COMMIT around work; rolls back when the work throws.
template <typename Work>
auto inTransaction(PgConnection &connection, Work &&work)
{
    connection.exec("BEGIN");
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            connection.exec("COMMIT");
        } else {
            auto result = work();
            connection.exec("COMMIT");
            return result;
        }
    } catch (...) {
        try {
            connection.exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

} // namespace korvane::server
