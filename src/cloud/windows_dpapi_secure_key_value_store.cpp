/*
 * Keeps string values in one folder, one protected file per key. A write protects the value in
 * memory, stores it under a temporary name and renames that file to the name fileFor gives, which
 * is where read and remove look for it. Reading answers every failure with no value, while writing
 * and removing throw.
 */
#include "cloud/windows_dpapi_secure_key_value_store.h"

#include "base/files.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "platform/durable_file.h"
#include "platform/secret_protection.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <filesystem>

namespace korvane {

namespace {

// Written as hex, 16 bytes become the 32 digits in the temporary name.
constexpr int kTemporaryRandomBytes = 16;

// Going through UTF-16 keeps non-ASCII folder names intact whatever the narrow code page on
// Windows is.
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// "<value file>.<process id>.<32 hex digits>.partial"
QString temporaryFileFor(const QString &valueFile)
{
    QByteArray random(kTemporaryRandomBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    return valueFile + u'.' + QString::number(QCoreApplication::applicationPid()) + u'.'
        + QString::fromLatin1(random.toHex()) + QStringLiteral(".partial");
}

[[noreturn]] void failWrite(const QString &what, const std::error_code &error)
{
    throw FileException(FileFailure::writeFailed, what, osErrorOf(error));
}

} // namespace

WindowsDpapiSecureKeyValueStore::WindowsDpapiSecureKeyValueStore(QString folder)
    : m_folder(std::move(folder))
{
}

bool WindowsDpapiSecureKeyValueStore::isEncrypted()
{
    return secretProtection() == SecretProtection::userEncryption;
}

QString WindowsDpapiSecureKeyValueStore::fileFor(const QString &key) const
{
    return joinPath(m_folder, sha256Hex(key) + QStringLiteral(".dpapi"));
}

std::optional<QString> WindowsDpapiSecureKeyValueStore::read(const QString &key)
{
    // Any failure reads as no value; the file stays until a write replaces it.
    QFile file(fileFor(key));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray blob = file.readAll();
    std::string value;
    // unprotectSecret returns an error code, so a true result here means failure. An empty file is
    // turned away before it is tried.
    if (blob.isEmpty() || unprotectSecret(std::string_view(blob.constData(), blob.size()), value)) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text =
        decoder(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
    // Without this check, bytes that are not valid UTF-8 would come back as text with replacement
    // characters in it.
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

void WindowsDpapiSecureKeyValueStore::write(const QString &key, const QString &value)
{
    // The folder is created on each write, so the constructor need not touch the disk and a folder
    // deleted meanwhile comes back.
    if (const std::error_code error = createFoldersDurably(fsPath(m_folder))) {
        failWrite(QStringLiteral("The secure session folder could not be created."), error);
    }
    const QString target = fileFor(key);
    const QString temporary = temporaryFileFor(target);
    const QByteArray bytes = value.toUtf8();
    std::string blob;
    // Protecting comes before any file is written, so a failure here leaves the stored value as it
    // was and no temporary file behind.
    if (const std::error_code error =
            protectSecret(std::string_view(bytes.constData(), bytes.size()), blob)) {
        throw StateFailure(QStringLiteral("Windows DPAPI encryption failed (")
            + QString::number(error.value()) + QStringLiteral(")."));
    }
    std::error_code error = writeFileDurably(fsPath(temporary), blob.data(), blob.size());
    // The rename is the only step that touches the value file, so a failed write of the temporary
    // file leaves the earlier value readable.
    if (!error) {
        error = renameDurably(fsPath(temporary), fsPath(target));
    }
    // After a successful rename there is nothing left to remove; after a failure this clears the
    // leftover. The separate error code keeps the cleanup from hiding the error reported below.
    std::error_code ignored;
    std::filesystem::remove(fsPath(temporary), ignored);
    if (error) {
        failWrite(QStringLiteral("The secure value could not be stored."), error);
    }
}

void WindowsDpapiSecureKeyValueStore::remove(const QString &key)
{
    std::error_code error;
    // Removing a key that has no file is not an error: std::filesystem::remove then returns false
    // and leaves the code clear.
    std::filesystem::remove(fsPath(fileFor(key)), error);
    if (error) {
        throw FileException(FileFailure::writeFailed,
            QStringLiteral("The secure value could not be removed."), osErrorOf(error));
    }
}

} // namespace korvane
