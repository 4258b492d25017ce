#include "cloud/backend_answers.h"

#include "base/failure.h"
#include "cloud/backend_client_failures.h"

namespace korvane {

namespace {

// The error object of an answer, or an empty object when the body is no JSON object.
Json errorObjectOf(const BackendHttpReply &reply)
{
    try {
        Json value = parseJson(reply.body);
        if (value.is_object()) {
            return value;
        }
    } catch (const FormatException &) {
    }
    return Json::object();
}

QString textOf(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto found = object.find(key);
        if (found != object.end() && found->is_string()) {
            return qStringFromJson(*found);
        }
    }
    return {};
}

// A Retry-After of whole seconds; none for another form (an HTTP date, which our front does
// not send) or a value too large to be meant.
std::optional<std::chrono::seconds> retryAfterOf(const BackendHttpReply &reply)
{
    constexpr qint64 kLongestMeant = 24 * 60 * 60;
    bool isNumber = false;
    const qint64 seconds = reply.retryAfter.trimmed().toLongLong(&isNumber);
    if (!isNumber || seconds < 0 || seconds > kLongestMeant) {
        return std::nullopt;
    }
    return std::chrono::seconds(seconds);
}

} // namespace

Json backendJsonOf(const BackendHttpReply &reply)
{
    if (reply.body.trimmed().isEmpty()) {
        return Json();
    }
    return parseJson(reply.body);
}

std::exception_ptr backendAuthFailureOf(const BackendHttpReply &reply)
{
    const Json error = errorObjectOf(reply);
    QString message = textOf(error, { "msg", "message", "error_description", "error" });
    if (message.isEmpty()) {
        message = QStringLiteral("Sign-in request failed (") + QString::number(reply.status)
            + QStringLiteral(").");
    }
    return std::make_exception_ptr(BackendAuthFailure(
        reply.status, textOf(error, { "error_code" }), message, false, retryAfterOf(reply)));
}

std::exception_ptr backendRestFailureOf(const BackendHttpReply &reply)
{
    const Json error = errorObjectOf(reply);
    QString code = textOf(error, { "code" });
    if (code.isEmpty()) {
        code = QString::number(reply.status); // the REST layer's own refusals carry only a status
    }
    QString message = textOf(error, { "message" });
    if (message.isEmpty()) {
        message = QStringLiteral("Backend request failed (") + QString::number(reply.status)
            + QStringLiteral(").");
    }
    return std::make_exception_ptr(BackendRestFailure(reply.status, code, message, reply.body));
}

} // namespace korvane
