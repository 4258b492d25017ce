#include "editing/drafts/draft_files_p.h"

#include "base/files.h"
#include "base/sha256.h"
#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>

namespace korvane::drafts {

namespace {

Q_LOGGING_CATEGORY(journalLog, "korvane.editing.drafts")

constexpr char16_t kGenerationEnding[] = u".json";
constexpr char16_t kPendingGenerationEnding[] = u".pending";
constexpr qsizetype kStampDigits = 20;
constexpr qsizetype kCounterDigits = 8;

QString nativeText(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

std::function<bool(const QString &)> &listingRefusal()
{
    static std::function<bool(const QString &)> refuses;
    return refuses;
}

QString randomPart()
{
    return QString::number(QRandomGenerator::system()->bounded(kRandomBound));
}

[[noreturn]] void throwWriteFailed(const QString &path, const std::error_code &error)
{
    throw FileException(FileFailure::writeFailed,
        QStringLiteral("Could not write %1: %2")
            .arg(nativeText(path), QString::fromStdString(error.message())),
        osErrorOf(error));
}

QStringList generationsAmong(const QString &scopeFolder, const QStringList &names)
{
    QStringList paths;
    const QString ending = QString::fromUtf16(kGenerationEnding);
    for (const QString &name : names) {
        if (name.endsWith(ending)) {
            paths.append(scopeFolder + u'/' + name);
        }
    }
    std::sort(paths.begin(), paths.end(), std::greater<>());
    return paths;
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

qint64 generationStamp(const QString &generationPath)
{
    const QString name = QFileInfo(generationPath).fileName();
    bool ok = false;
    const qint64 stamp = name.section(u'-', 0, 0).toLongLong(&ok);
    return ok ? stamp : 0;
}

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

QStringList listFolder(const QString &folder, EntryKind kind, std::error_code &error)
{
    namespace fs = std::filesystem;
    error.clear();
    if (listingRefusal() && listingRefusal()(folder)) {
        error = std::make_error_code(std::errc::permission_denied);
        return {};
    }
    // Not QDir::entryList, which answers a folder it cannot read with an empty list.
    QStringList names;
    fs::directory_iterator entry(filesystemPath(folder), error);
    if (error == std::errc::no_such_file_or_directory) {
        error.clear();
        return names;
    }
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        std::error_code typeError; // a link to nothing counts as a file, as for QDir::System
        const bool isFolder = entry->is_directory(typeError);
        if (isFolder == (kind == EntryKind::folder)) {
            names.append(QString::fromStdU16String(entry->path().filename().u16string()));
        }
    }
    if (error) {
        names.clear();
    }
    return names;
}

std::optional<QStringList> listFolder(const QString &folder, EntryKind kind)
{
    std::error_code error;
    QStringList names = listFolder(folder, kind, error);
    if (error) {
        return std::nullopt;
    }
    return names;
}

void setFolderListingRefusal(std::function<bool(const QString &folder)> refuses)
{
    listingRefusal() = std::move(refuses);
}

std::optional<QStringList> generationsNewestFirst(const QString &scopeFolder)
{
    const std::optional<QStringList> names = listFolder(scopeFolder, EntryKind::file);
    if (!names) {
        return std::nullopt;
    }
    return generationsAmong(scopeFolder, *names);
}

QString nextGenerationName(const QString &scopeFolder, qint64 nowMicroseconds, quint64 counter)
{
    std::error_code error;
    const QStringList names = listFolder(scopeFolder, EntryKind::file, error);
    if (error) {
        throw FileException(FileFailure::readFailed,
            QStringLiteral("Could not list %1: %2")
                .arg(nativeText(scopeFolder), QString::fromStdString(error.message())),
            osErrorOf(error));
    }
    const QStringList generations = generationsAmong(scopeFolder, names);
    const qint64 newestStamp = generations.isEmpty() ? 0 : generationStamp(generations.first());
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

bool removeJournalEntry(const QString &path)
{
    std::error_code error;
    std::filesystem::remove(filesystemPath(path), error); // no error when it is gone already
    if (!error) {
        return true;
    }
    if (error != std::errc::directory_not_empty) {
        qCWarning(journalLog, "The draft journal could not delete %s: %s",
            qUtf8Printable(nativeText(path)), error.message().c_str());
    }
    return false;
}

void pruneGenerations(const QString &scopeFolder)
{
    const QStringList generations = generationsNewestFirst(scopeFolder).value_or(QStringList());
    for (qsizetype i = kKeptGenerations; i < generations.size(); ++i) {
        removeJournalEntry(generations[i]); // a generation that stays is harmless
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
