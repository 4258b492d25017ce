/*
 * Builds the JSON error replies of the gateway's route families, each with its own member names. A
 * PgError becomes a reply in two ways: restFailure maps its SQLSTATE through statusForSqlState,
 * while functionRefusal has a narrower mapping of its own. Both let a procedure pick the HTTP
 * status by raising a "PT" code.
 */
#include "gateway/failure_replies.h"

#include <regex>

namespace korvane::server {
namespace {

Json textOrNull(const std::string &text)
{
    return text.empty() ? Json(nullptr) : Json(text);
}

} // namespace

// The tests run in order and the first match wins; a code that none of them knows ends as 500.
int statusForSqlState(const std::string &sqlstate, bool anonymous)
{
    if (sqlstate == "42501") {
        return anonymous ? 401 : 403;
    }
    // The prefix takes in the whole class of data exceptions, so "22P02" (text that does not parse
    // as its type) gives 400.
    if (sqlstate.rfind("22", 0) == 0 || sqlstate == "P0001") {
        return 400;
    }
    if (sqlstate == "23505" || sqlstate == "40001") {
        return 409;
    }
    // PTnnn: the procedure chose the status itself.
    if (sqlstate.size() == 5 && sqlstate.rfind("PT", 0) == 0) {
        // "PT409" gives 409. "PT200" is outside 400 to 599, matches nothing further down and ends
        // as 500.
        const int status = std::atoi(sqlstate.c_str() + 2);
        if (status >= 400 && status <= 599) {
            return status;
        }
    }
    if (sqlstate == "42703") { // a column the request named does not exist
        return 400;
    }
    if (sqlstate == "42883" || sqlstate == "PGRST202" || sqlstate == "42P01") {
        return 404;
    }
    if (sqlstate == "57014") { // statement timeout
        return 504;
    }
    return 500;
}

HttpReply restFailure(int status, const std::string &code, const std::string &message,
    const std::string &details, const std::string &hint)
{
    return HttpReply::json(status,
        Json{ { "code", code }, { "message", message }, { "details", textOrNull(details) },
            { "hint", textOrNull(hint) } });
}

HttpReply restFailure(const PgError &error, bool anonymous)
{
    const int status = statusForSqlState(error.sqlstate, anonymous);
    // This goes by the mapped status, so a procedure that raises "PT500" loses its message here
    // too, while the text of "PT503" reaches the client.
    if (status == 500 || status == 504) {
        // Internal failures keep their detail to themselves.
        return restFailure(status, error.sqlstate, "Internal server error");
    }
    return restFailure(status, error.sqlstate, error.message, error.detail, error.hint);
}

HttpReply restBadToken()
{
    return restFailure(401, "PGRST301", "JWT could not be decoded or has expired");
}

HttpReply authFailure(int status, const std::string &errorCode, const std::string &message)
{
    return HttpReply::json(
        status, Json{ { "code", status }, { "error_code", errorCode }, { "msg", message } });
}

HttpReply storageFailure(int status, const std::string &error, const std::string &message)
{
    return HttpReply::json(status,
        Json{
            { "statusCode", std::to_string(status) }, { "error", error }, { "message", message } });
}

HttpReply functionFailure(int status, const std::string &error, const std::string &reason)
{
    return HttpReply::json(status, Json{ { "error", error }, { "reason", reason } });
}

HttpReply functionRefusal(const PgError &error)
{
    static const std::regex refusal("PT([1-5][0-9][0-9])");
    std::smatch status;
    // The whole code has to match: "PT409" answers 409 with the error's message and detail, and
    // "PT4090" falls through to 503.
    if (std::regex_match(error.sqlstate, status, refusal)) {
        return functionFailure(std::stoi(status[1].str()), error.message, error.detail);
    }
    if (error.sqlstate.rfind("22", 0) == 0) {
        return functionFailure(400, "invalid_request", "invalid_value");
    }
    return functionFailure(503, "unavailable", "database_failure");
}

} // namespace korvane::server
