#include "base/verified_copy.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/sha256.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace korvane {

namespace {

// A package is never held whole in memory: it is streamed through in blocks of this size.
constexpr qint64 kCopyBlock = 1 << 20;

[[noreturn]] void throwCopyFailed(const QString &target, const QString &why)
{
    throw FileException(FileFailure::writeFailed,
        QStringLiteral("Could not write the local copy %1: %2").arg(target, why), lastOsError());
}

void streamInto(const QString &source, QFile &out, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(source, in.errorString()), lastOsError());
    }
    QByteArray block;
    while (!(block = in.read(kCopyBlock)).isEmpty()) {
        if (out.write(block) != block.size()) {
            throwCopyFailed(target, out.errorString());
        }
    }
    if (in.error() != QFileDevice::NoError) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not read %1: %2").arg(source, in.errorString()), lastOsError());
    }
    if (!out.flush()) {
        throwCopyFailed(target, out.errorString());
    }
}

void renameOver(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target; the file system's rename replaces it in one step.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
        std::filesystem::path(to.toStdU16String()), error);
    if (error) {
        throwCopyFailed(to, QString::fromStdString(error.message()));
    }
}

} // namespace

void copyFileVerified(const QString &source, const QString &target, const VerifiedCopyCheck &check,
    const std::function<void(const QString &temporary)> &written)
{
    // QTemporaryFile makes its file with a unique name, readable and writable by the owner only.
    QTemporaryFile partial(target + QStringLiteral(".XXXXXX.partial"));
    if (!partial.open()) {
        throwCopyFailed(target, partial.errorString());
    }
    streamInto(source, partial, target);
    partial.close();
    const QString temporary = partial.fileName();
    if (written) {
        written(temporary);
    }
    if ((check.byteLength && QFileInfo(temporary).size() != *check.byteLength)
        || sha256HexOfFile(temporary) != check.sha256) {
        throw FormatException(check.mismatchMessage); // the temporary file goes with `partial`
    }
    partial.setAutoRemove(false);
    try {
        renameOver(temporary, target);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

} // namespace korvane
