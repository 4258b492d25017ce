#include "editing/drafts/draft_files_p.h"

#include "base/files.h"
#include "base/sha256.h"
#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>

namespace korvane::drafts {

namespace {

constexpr char16_t kGenerationEnding[] = u".json";
constexpr char16_t kPendingGenerationEnding[] = u".pending";
constexpr qsizetype kStampDigits = 20;
constexpr qsizetype kCounterDigits = 8;

QString randomPart()
{
    return QString::number(QRandomGenerator::system()->bounded(kRandomBound));
}

// The stamp before the first "-" of a generation's file name; 0 when it does not parse.
qint64 stampOf(const QString &generationPath)
{
    const QString name = QFileInfo(generationPath).fileName();
    bool ok = false;
    const qint64 stamp = name.section(u'-', 0, 0).toLongLong(&ok);
    return ok ? stamp : 0;
}

[[noreturn]] void throwWriteFailed(const QString &path, const std::error_code &error)
{
    throw FileException(FileFailure::writeFailed,
        QStringLiteral("Could not write %1: %2")
            .arg(QDir::toNativeSeparators(path), QString::fromStdString(error.message())),
        osErrorOf(error));
}

// Writes the bytes under a temporary name and renames them into place; the temporary file is
// removed again when either step fails.
void writeThenRename(const QString &temporary, const QString &target, const QByteArray &bytes)
{
    std::error_code error = writeFileDurably(
        filesystemPath(temporary), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (!error) {
        error = renameDurably(filesystemPath(temporary), filesystemPath(target));
    }
    if (error) {
        QFile::remove(temporary);
        throwWriteFailed(target, error);
    }
}

} // namespace

std::filesystem::path filesystemPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

void createFolder(const QString &folder)
{
    if (const std::error_code error = createFoldersDurably(filesystemPath(folder))) {
        throw FileException(FileFailure::createFailed,
            QStringLiteral("Could not create %1: %2")
                .arg(QDir::toNativeSeparators(folder), QString::fromStdString(error.message())),
            osErrorOf(error));
    }
}

QString leasePath(const QString &scopeFolder)
{
    return scopeFolder + QStringLiteral("/writer.lease");
}

QString blobFolder(const QString &scopeFolder)
{
    return scopeFolder + QStringLiteral("/blobs");
}

QStringList generationsNewestFirst(const QString &scopeFolder)
{
    const QDir folder(scopeFolder);
    QStringList paths;
    const QString ending = QString::fromUtf16(kGenerationEnding);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(ending)) {
            paths.append(scopeFolder + u'/' + name);
        }
    }
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
}

QString nextGenerationName(const QString &scopeFolder, qint64 nowMicroseconds, quint64 counter)
{
    const QStringList generations = generationsNewestFirst(scopeFolder);
    const qint64 newestStamp = generations.isEmpty() ? 0 : stampOf(generations.first());
    const qint64 stamp = std::max(nowMicroseconds, newestStamp + 1);
    return QString::number(stamp).rightJustified(kStampDigits, u'0') + u'-'
        + QString::number(counter).rightJustified(kCounterDigits, u'0') + u'-' + randomPart();
}

void commitGeneration(const QString &scopeFolder, const QString &name, const Json &payload)
{
    // The payload is kept as a string so that its checksum covers exactly the bytes written.
    const std::string payloadText = writeJson(payload);
    Json generation = Json::object();
    generation["payload"] = payloadText;
    generation["sha256"] = jsonString(sha256Hex(QByteArray::fromStdString(payloadText)));
    const QString base = scopeFolder + u'/' + name;
    writeThenRename(base + QString::fromUtf16(kPendingGenerationEnding),
        base + QString::fromUtf16(kGenerationEnding), writeJsonBytes(generation));
}

void pruneGenerations(const QString &scopeFolder)
{
    const QStringList generations = generationsNewestFirst(scopeFolder);
    for (qsizetype i = kKeptGenerations; i < generations.size(); ++i) {
        QFile::remove(generations[i]); // a generation that stays is harmless
    }
}

std::optional<Json> readVerifiedPayload(const QString &generationPath)
{
    QFile file(generationPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    try {
        const Json generation = parseJson(file.readAll());
        if (!generation.is_object()) {
            return std::nullopt;
        }
        const auto payloadText = generation.find("payload");
        const auto checksum = generation.find("sha256");
        if (payloadText == generation.end() || !payloadText->is_string()
            || checksum == generation.end() || !checksum->is_string()) {
            return std::nullopt;
        }
        const std::string &text = payloadText->get_ref<const std::string &>();
        if (sha256Hex(QByteArray::fromStdString(text)) != qStringFromJson(*checksum)) {
            return std::nullopt;
        }
        Json payload = parseJson(std::string_view(text));
        if (!payload.is_object()) {
            return std::nullopt;
        }
        return payload;
    } catch (const std::exception &) {
        return std::nullopt; // unreadable JSON: the generation counts as absent
    }
}

void writeBlobFile(const QString &path, const QByteArray &bytes)
{
    writeThenRename(path + QStringLiteral(".pending-") + randomPart(), path, bytes);
}

} // namespace korvane::drafts
