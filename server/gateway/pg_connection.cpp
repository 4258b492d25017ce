/*
 * Wraps libpq so that statements either return copied rows or throw PgFailure with an SQLSTATE.
 * exec() sends one statement with bound values, while execScript() sends plain text that may hold
 * several. Both mark the job as having worked once a statement succeeds, and the reading flag is
 * kept beside that mark for whoever decides on running a job again.
 */
#include "gateway/pg_connection.h"

#include <libpq-fe.h>

#include <memory>

namespace korvane::server {
namespace {

std::string field(const PGresult *result, int code)
{
    const char *value = PQresultErrorField(result, code);
    return value ? std::string(value) : std::string();
}

PgError errorOf(const PGresult *result, PGconn *conn)
{
    // libpq gives no result when it could not send the command or ran out of memory; this is
    // reported as a connection failure, with the text taken from the connection.
    if (!result) {
        return PgError{ "08006", PQerrorMessage(conn), {}, {} };
    }
    PgError error{ field(result, PG_DIAG_SQLSTATE), field(result, PG_DIAG_MESSAGE_PRIMARY),
        field(result, PG_DIAG_MESSAGE_DETAIL), field(result, PG_DIAG_MESSAGE_HINT) };
    // Errors libpq raises itself carry no SQLSTATE; the internal error class stands in, so callers
    // can rely on a code being there.
    if (error.sqlstate.empty()) {
        error.sqlstate = "XX000";
    }
    if (error.message.empty()) {
        error.message = PQresultErrorMessage(result);
    }
    return error;
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

bool holdsNul(const std::string &text)
{
    return text.find('\0') != std::string::npos;
}

} // namespace

PgError nulTextError()
{
    return PgError{ "22021", "invalid byte sequence for encoding \"UTF8\": 0x00", {}, {} };
}

PgConnection::PgConnection(const std::string &connectionInfo)
    : m_conn(PQconnectdb(connectionInfo.c_str()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message is copied before PQfinish() frees it. The connection must be closed here
        // because a throwing constructor never reaches the destructor.
        PgError error{ "08001", PQerrorMessage(m_conn), {}, {} };
        PQfinish(m_conn);
        m_conn = nullptr;
        throw PgFailure(error);
    }
    // Notices (RAISE NOTICE) would go to stderr; the gateway logs nothing of the data.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
}

PgConnection::~PgConnection()
{
    if (m_conn) {
        PQfinish(m_conn);
    }
}

bool PgConnection::isBroken() const
{
    // Reads the state libpq last saw without asking the server, so a dropped connection shows only
    // after a statement has failed on it.
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

PgRows PgConnection::exec(const std::string &sql, const PgParams &params)
{
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const PgValue &value : params) {
        if (value && holdsNul(*value)) {
            throw PgFailure(nulTextError());
        }
        // The pointers borrow from params, which outlives the call; a null pointer is sent as SQL
        // NULL, unlike an empty string.
        values.push_back(value ? value->c_str() : nullptr);
    }
    if (holdsNul(sql)) {
        throw PgFailure(nulTextError());
    }
    // No types are given, so the server infers them or follows casts such as $1::uuid; the final 0
    // asks for results as text.
    ResultPtr result(PQexecParams(m_conn, sql.c_str(), int(params.size()), nullptr, values.data(),
                         nullptr, nullptr, 0),
        &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        throw PgFailure(errorOf(result.get(), m_conn));
    }
    m_worked = true;
    PgRows rows;
    const int columnCount = PQnfields(result.get());
    for (int column = 0; column < columnCount; ++column) {
        rows.columns.emplace_back(PQfname(result.get(), column));
    }
    const int rowCount = PQntuples(result.get());
    rows.rows.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        std::vector<PgValue> values(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            // PQgetvalue() gives an empty string for NULL too, so only this test keeps the two
            // apart.
            if (!PQgetisnull(result.get(), row, column)) {
                values[column] = std::string(
                    PQgetvalue(result.get(), row, column), PQgetlength(result.get(), row, column));
            }
        }
        rows.rows.push_back(std::move(values));
    }
    return rows;
}

void PgConnection::execScript(const std::string &sql)
{
    ResultPtr result(PQexec(m_conn, sql.c_str()), &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // A script of nothing but comments or blanks counts as success.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY) {
        throw PgFailure(errorOf(result.get(), m_conn));
    }
    m_worked = true;
}

void PgConnection::declareReadOnly()
{
    // Outside a transaction the statement would have no effect, so then only the flag is set. It
    // is set last: if the statement fails, the job is not marked as reading.
    if (PQtransactionStatus(m_conn) == PQTRANS_INTRANS) {
        exec("SET TRANSACTION READ ONLY");
    }
    m_reading = true;
}

std::string PgConnection::quoteIdentifier(const std::string &name)
{
    if (holdsNul(name)) {
        throw PgFailure(nulTextError());
    }
    // The result includes the surrounding quotes and doubles inner ones: a"b becomes "a""b". It is
    // libpq's memory, hence the copy before it is freed.
    char *quoted = PQescapeIdentifier(m_conn, name.c_str(), name.size());
    if (!quoted) {
        throw PgFailure(PgError{ "22023", "identifier cannot be quoted", {}, {} });
    }
    std::string result(quoted);
    PQfreemem(quoted);
    return result;
}

} // namespace korvane::server
