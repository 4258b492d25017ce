#pragma once

#include "base/failure.h"

namespace korvane {

// Failures that the cloud backend reports. Its services answer with codes of their own; the
// types keep those codes as text, exactly as they came, for the callers that act on them.

// The sign-in service refused or lost the sign-in (wrong password, unconfirmed e-mail,
// expired session). The message is the service's own English text.
class SignInFailure : public Failure
{
public:
    using Failure::Failure;
};

// A remote procedure call or a table request that the backend's database refused. The code
// is the database's SQLSTATE ("42501") or a code of the backend's REST layer ("PT409").
class BackendDatabaseFailure : public Failure
{
public:
    BackendDatabaseFailure(QString code, QString message)
        : Failure(std::move(message))
        , m_code(std::move(code))
    {
    }

    const QString &code() const noexcept { return m_code; }

private:
    QString m_code;
};

// A request that the backend's file storage refused; the status is the HTTP status as text
// ("404").
class BackendStorageFailure : public Failure
{
public:
    BackendStorageFailure(QString statusCode, QString message)
        : Failure(std::move(message))
        , m_statusCode(std::move(statusCode))
    {
    }

    const QString &statusCode() const noexcept { return m_statusCode; }

private:
    QString m_statusCode;
};

} // namespace korvane
