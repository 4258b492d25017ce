#pragma once

#include "base/backend_failures.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace korvane {

// What the backend client raises when the backend answers with a refusal. Each keeps the HTTP
// status and what the answer said, so that callers can map it; failures that got no answer
// are the general TimeoutFailure and NetworkFailure (socket, TLS, redirect).

// The sign-in service refused: `status` is the HTTP status (0 for a local refusal) and
// `errorCode` the service's "error_code"; `sessionMissing` marks the client's own refusal to
// act without a session; `retryAfter` is how long the service asked to wait before the next
// try (its Retry-After), when it named a wait.
class BackendAuthFailure : public SignInFailure
{
public:
    BackendAuthFailure(int status, QString errorCode, QString message, bool sessionMissing = false,
        std::optional<std::chrono::seconds> retryAfter = std::nullopt)
        : SignInFailure(std::move(message))
        , m_status(status)
        , m_errorCode(std::move(errorCode))
        , m_sessionMissing(sessionMissing)
        , m_retryAfter(retryAfter)
    {
    }

    static BackendAuthFailure missingSession()
    {
        return BackendAuthFailure(
            0, QStringLiteral("session_missing"), QStringLiteral("Auth session missing!"), true);
    }

    int status() const noexcept { return m_status; }
    const QString &errorCode() const noexcept { return m_errorCode; }
    bool isSessionMissing() const noexcept { return m_sessionMissing; }
    std::optional<std::chrono::seconds> retryAfter() const noexcept { return m_retryAfter; }

private:
    int m_status;
    QString m_errorCode;
    bool m_sessionMissing;
    std::optional<std::chrono::seconds> m_retryAfter;
};

// A procedure call the database refused: the code (SQLSTATE or the REST layer's own), the
// message, and the HTTP status with the whole answer.
class BackendRestFailure : public BackendDatabaseFailure
{
public:
    BackendRestFailure(int status, QString code, QString message, QByteArray body)
        : BackendDatabaseFailure(std::move(code), std::move(message))
        , m_status(status)
        , m_body(std::move(body))
    {
    }

    int status() const noexcept { return m_status; }
    const QByteArray &body() const noexcept { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

// A refused object-storage request, with the whole answer.
class BackendObjectFailure : public BackendStorageFailure
{
public:
    BackendObjectFailure(int status, QString message, QByteArray body)
        : BackendStorageFailure(QString::number(status), std::move(message))
        , m_body(std::move(body))
    {
    }

    const QByteArray &body() const noexcept { return m_body; }

private:
    QByteArray m_body;
};

// An edge function that answered with an error status; its body usually holds
// {"error", "reason"}.
class BackendFunctionFailure : public Failure
{
public:
    BackendFunctionFailure(int status, QByteArray body)
        : Failure(QStringLiteral("Backend function failed (") + QString::number(status)
            + QStringLiteral(")."))
        , m_status(status)
        , m_body(std::move(body))
    {
    }

    int status() const noexcept { return m_status; }
    const QByteArray &body() const noexcept { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

} // namespace korvane
