/*
 * Reads and writes the files of a draft journal, in which each saved state is a generation file of
 * its own. nextGenerationName gives a name that sorts as the newest, commitGeneration stores a
 * payload under it with a checksum, readGeneration checks that checksum, and pruneGenerations
 * deletes the oldest files. Generations and blobs both reach their final name by a rename, so a
 * half-written file never carries it. File operations ask journalFault first, so an injected error
 * takes the same path as a real one.
 */
#include "editing/drafts/draft_files_p.h"

#include "base/files.h"
#include "base/os_error.h"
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
// This must not end in the generation ending, or a listing would take an unfinished file for a
// generation.
constexpr char16_t kPendingGenerationEnding[] = u".pending";
// The largest qint64 has 19 digits, so padding to 20 makes text order equal number order: 999
// sorts below 1000 only because both are filled with leading zeros.
constexpr qsizetype kStampDigits = 20;
constexpr qsizetype kCounterDigits = 8;

QString nativeText(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One fault for the whole process, created on first use.
JournalFault &installedFault()
{
    static JournalFault fault;
    return fault;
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

// Files with another ending, such as the lease or a pending generation, are skipped. All paths
// share the folder prefix, so the descending sort is decided by the names, that is by stamp, then
// counter, then random part.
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
    // An injected fault skips the real step and every later one. The write is asked about with the
    // temporary path, the rename with the final one.
    std::error_code error = journalFault(JournalOperation::write, temporary);
    if (!error) {
        error = writeFileDurably(
            filesystemPath(temporary), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!error) {
        error = journalFault(JournalOperation::rename, target);
    }
    if (!error) {
        error = renameDurably(filesystemPath(temporary), filesystemPath(target));
    }
    if (error) {
        // Removing is harmless when the write never created the file. The exception names the
        // target, which is the file the caller knows.
        QFile::remove(temporary);
        throwWriteFailed(target, error);
    }
}

} // namespace

// Replaces the fault installed before; an empty function turns injection off.
void setJournalFault(JournalFault fault)
{
    installedFault() = std::move(fault);
}

std::error_code journalFault(JournalOperation operation, const QString &path)
{
    return installedFault() ? installedFault()(operation, path) : std::error_code();
}

void setFolderListingRefusal(std::function<bool(const QString &folder)> refuses)
{
    // An empty function clears whatever fault is installed, not only one set through here.
    if (!refuses) {
        setJournalFault({});
        return;
    }
    setJournalFault(
        [refuses = std::move(refuses)](JournalOperation operation, const QString &path) {
            return operation == JournalOperation::list && refuses(path)
                ? std::make_error_code(std::errc::permission_denied)
                : std::error_code();
        });
}

// "00000000000000001000-00000003-77.json" gives 1000. A name whose first part is not a number
// gives 0, so it never pushes the next stamp forward.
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
    std::error_code error = journalFault(JournalOperation::create, folder);
    if (!error) {
        error = createFoldersDurably(filesystemPath(folder));
    }
    if (error) {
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

// On failure the list is empty and `error` is set, so callers must look at `error` before trusting
// an empty list.
QStringList listFolder(const QString &folder, EntryKind kind, std::error_code &error)
{
    namespace fs = std::filesystem;
    QStringList names;
    error = journalFault(JournalOperation::list, folder);
    // Not QDir::entryList, which answers a folder it cannot read with an empty list.
    fs::directory_iterator entry;
    if (!error) {
        entry = fs::directory_iterator(filesystemPath(folder), error);
    }
    // A folder that does not exist yet simply has no entries; any other error is passed on.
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
    // An error halfway through would otherwise leave a partial list that looks like a complete
    // one.
    if (error) {
        names.clear();
    }
    return names;
}

// An empty list means nothing was found; no value means that the folder could not be read.
std::optional<QStringList> listFolder(const QString &folder, EntryKind kind)
{
    std::error_code error;
    QStringList names = listFolder(folder, kind, error);
    if (error) {
        return std::nullopt;
    }
    return names;
}

std::optional<QStringList> generationsNewestFirst(const QString &scopeFolder)
{
    std::error_code error;
    return generationsNewestFirst(scopeFolder, error);
}

std::optional<QStringList> generationsNewestFirst(
    const QString &scopeFolder, std::error_code &error)
{
    const QStringList names = listFolder(scopeFolder, EntryKind::file, error);
    if (error) {
        return std::nullopt;
    }
    return generationsAmong(scopeFolder, names);
}

// Throws when the folder cannot be listed, because without the newest stamp the new name could
// sort behind an existing generation and be taken for an older one.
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
    // Keeps stamps rising when the clock is set back: with the newest at 900 and the clock at 500,
    // the next stamp is 901.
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
    // Both names lie in the scope folder. If the program stops before the rename, only a pending
    // file is left, which the generation listing ignores.
    writeThenRename(base + QString::fromUtf16(kPendingGenerationEnding),
        base + QString::fromUtf16(kGenerationEnding), writeJsonBytes(generation));
}

// True means that the entry is gone, including when it was gone before.
bool removeJournalEntry(const QString &path)
{
    std::error_code error = journalFault(JournalOperation::remove, path);
    if (!error) {
        std::filesystem::remove(filesystemPath(path), error); // no error when it is gone already
    }
    if (!error || error == std::errc::no_such_file_or_directory) {
        return true;
    }
    // A folder that still has entries is refused without a warning; the caller learns it from the
    // false result.
    if (error != std::errc::directory_not_empty) {
        qCWarning(journalLog, "The draft journal could not delete %s: %s",
            qUtf8Printable(nativeText(path)), error.message().c_str());
    }
    return false;
}

// When the folder cannot be listed, the list is empty and nothing is deleted. The list runs newest
// first, so the loop starts just past the generations to keep.
void pruneGenerations(const QString &scopeFolder)
{
    const QStringList generations = generationsNewestFirst(scopeFolder).value_or(QStringList());
    for (qsizetype i = kKeptGenerations; i < generations.size(); ++i) {
        removeJournalEntry(generations[i]); // a generation that stays is harmless
    }
}

std::optional<QByteArray> readJournalFile(const QString &path, std::error_code &error)
{
    error = journalFault(JournalOperation::open, path);
    if (error) {
        return std::nullopt;
    }
    QFile file(path);
    // Cleared so that a code left by an earlier call is not reported as the reason this open
    // failed.
    clearLastOsError();
    if (!file.open(QIODevice::ReadOnly)) {
        const std::optional<OsError> osError = lastOsError();
        // A POSIX code goes into the generic category, where it compares directly with std::errc
        // values. Codes of other categories become a plain I/O error.
        error = osError && osError->category == OsErrorCategory::posix
            ? std::error_code(osError->code, std::generic_category())
            : std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    error = journalFault(JournalOperation::read, path);
    if (error) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns the bytes it got even when it stops on an error, so only this check tells a
    // cut-off read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        error = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    return bytes;
}

// Separates a file that could not be read, with the reason in `error`, from one whose content is
// damaged. The outcome becomes verified only after the checksum matches and the payload parses as
// an object; the early returns and a parse exception leave it as constructed.
GenerationRead readGeneration(const QString &generationPath)
{
    GenerationRead read;
    const std::optional<QByteArray> bytes = readJournalFile(generationPath, read.error);
    if (!bytes) {
        read.outcome = GenerationRead::Outcome::unread;
        return read;
    }
    try {
        const Json generation = parseJson(*bytes);
        if (!generation.is_object()) {
            return read;
        }
        const auto payloadText = generation.find("payload");
        const auto checksum = generation.find("sha256");
        if (payloadText == generation.end() || !payloadText->is_string()
            || checksum == generation.end() || !checksum->is_string()) {
            return read;
        }
        const std::string &text = payloadText->get_ref<const std::string &>();
        // The checksum is taken over the stored string and not over re-serialized JSON, so number
        // formatting or member order cannot cause a false mismatch.
        if (sha256Hex(QByteArray::fromStdString(text)) != qStringFromJson(*checksum)) {
            return read;
        }
        Json payload = parseJson(std::string_view(text));
        if (!payload.is_object()) {
            return read;
        }
        read.outcome = GenerationRead::Outcome::verified;
        read.payload = std::move(payload);
    } catch (const std::exception &) {
        // unreadable JSON: damaged
    }
    return read;
}

// Folds unread and damaged into no value; a caller that must tell them apart uses readGeneration.
std::optional<Json> readVerifiedPayload(const QString &generationPath)
{
    GenerationRead read = readGeneration(generationPath);
    if (read.outcome != GenerationRead::Outcome::verified) {
        return std::nullopt;
    }
    return std::move(read.payload);
}

FileLock::Outcome tryLockJournalFile(FileLock &lock, const QString &path, std::error_code &error)
{
    error = journalFault(JournalOperation::lock, path);
    if (error) {
        // An injected busy error plays the part of another holder of the lock; any other injected
        // error counts as a failure.
        return error == std::errc::device_or_resource_busy ? FileLock::Outcome::heldElsewhere
                                                           : FileLock::Outcome::failed;
    }
    const FileLock::Outcome outcome = lock.tryLock(filesystemPath(path));
    // When the lock is not obtained, `error` carries the lock's own code, also when it is held
    // elsewhere.
    error = outcome == FileLock::Outcome::locked ? std::error_code() : lock.error();
    return outcome;
}

// The random part keeps two writers of the same blob from sharing a temporary file. Throws
// FileException when writing or renaming fails.
void writeBlobFile(const QString &path, const QByteArray &bytes)
{
    writeThenRename(path + QStringLiteral(".pending-") + randomPart(), path, bytes);
}

} // namespace korvane::drafts
