/*
 * Holds the small helpers of the request and reply types: reading the bearer token, making JSON,
 * empty and dropped replies, and naming a status. They work on plain values and touch no socket.
 */
#include "gateway/http_message.h"

namespace korvane::server {

QByteArray GatewayRequest::bearerToken() const
{
    const QByteArray value = header("authorization").trimmed();
    static const QByteArray prefix = "bearer ";
    // The scheme is matched in any case, and something must follow it: "Bearer abc" gives "abc",
    // while "Bearer " is trimmed to six bytes and gives an empty token.
    if (value.size() <= prefix.size() || value.left(prefix.size()).toLower() != prefix) {
        return {};
    }
    return value.mid(prefix.size()).trimmed();
}

HttpReply HttpReply::json(int status, const Json &value)
{
    HttpReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(value.dump());
    return reply;
}

HttpReply HttpReply::empty(int status)
{
    HttpReply reply;
    reply.status = status;
    // Clears the JSON default, since there is no body to describe.
    reply.contentType.clear();
    return reply;
}

HttpReply HttpReply::dropped()
{
    HttpReply reply;
    // The status keeps its default of 200, so readers must look at dropConnection first.
    reply.dropConnection = true;
    return reply;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // A status without a case, such as 504, gets this neutral word; clients go by the number.
    default:
        return "Status";
    }
}

} // namespace korvane::server
