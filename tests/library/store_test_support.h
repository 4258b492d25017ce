#pragma once

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <exception>

namespace korvane::testing {

// The value of a store's future, waiting for it; rethrows its failure.
template <typename T>
T resultOf(QFuture<T> future)
{
    future.waitForFinished(); // throws the failure, if any
    if constexpr (!std::is_void_v<T>) {
        return future.result();
    }
}

// The failure a future ended with, or null.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>) {
            future.result();
        }
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace korvane::testing
