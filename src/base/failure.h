#pragma once

#include <QString>

#include <exception>
#include <string>

namespace korvane {

// Base of every typed failure. Each area derives one exception type that carries a kind
// from its own enumeration; screens catch at the boundary and show a message for it.
class Failure : public std::exception
{
public:
    explicit Failure(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toStdString())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A failure with a kind. Areas declare
//   class ViewerPackageException : public KindedFailure<ViewerPackageFailure> { ... };
template <typename Kind>
class KindedFailure : public Failure
{
public:
    KindedFailure(Kind kind, QString message)
        : Failure(std::move(message))
        , m_kind(kind)
    {
    }

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Outside text that breaks its format (JSON syntax, nesting, a wrong type in a record).
class FormatException : public Failure
{
public:
    using Failure::Failure;
};

} // namespace korvane
