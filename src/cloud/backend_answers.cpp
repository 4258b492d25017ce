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
    return std::make_exception_ptr(
        BackendAuthFailure(reply.status, textOf(error, { "error_code" }), message));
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
