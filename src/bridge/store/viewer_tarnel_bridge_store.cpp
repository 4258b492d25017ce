/*
 * Keeps the bridge's files under one private folder: requests come in as JSON files, and receipts
 * are written beside them. Public operations that touch the disk run `initialize` first, which
 * creates the folders and refuses a root reached through a link. Reading opens a file once and
 * checks its resolved path and size on that open file before parsing. Receipts and records go out
 * through `write`, which replaces the target atomically. Bad content or places raise bridge
 * exceptions, while file system errors raise FileException.
 */
#include "bridge/store/viewer_tarnel_bridge_store.h"

#include "base/files.h"
#include "base/sha256.h"
#include "bridge/requests/tarnel_identifiers.h"
#include "bridge/requests/viewer_tarnel_bridge_exception.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/regular_file.h"

#include <QDir>

#include <filesystem>
#include <string>

namespace korvane {

namespace {

constexpr char16_t kNoFolder[] = u"Mapa povezave Tarnel ni na voljo.";
constexpr char16_t kFolderRedirected[] = u"Mapa povezave Tarnel ne sme biti preusmerjena.";
constexpr char16_t kOutsideFolder[] = u"Zahteva mora biti v zasebni mapi povezave Tarnel.";
constexpr char16_t kTooLarge[] = u"Zahteva povezave Tarnel je prevelika.";
constexpr char16_t kMisnamed[] = u"Ime zahteve ne ustreza njeni identiteti.";
constexpr char16_t kTargetRedirected[] = u"Cilj povezave Tarnel ne sme biti preusmerjen.";

// "<36 of 0-9, a-f and ->.json": the name of a request file. Upper-case digits do not pass.
constexpr qsizetype kRequestNameLength = 36;

[[noreturn]] void refuseStore(ViewerTarnelBridgeFailure kind, const char16_t *message)
{
    throw ViewerTarnelBridgeException(kind, QString::fromUtf16(message));
}

// Goes through UTF-16 both ways, so that names outside the system's narrow code page survive on
// Windows.
std::filesystem::path storePath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString storeText(const std::filesystem::path &path)
{
    return QString::fromStdU16String(path.u16string());
}

// Only the number is carried over, read as a Windows error code on Windows and as errno elsewhere.
OsError storeOsError(const std::error_code &error)
{
#ifdef _WIN32
    return OsError::windows(error.value());
#else
    return OsError::posix(error.value());
#endif
}

[[noreturn]] void throwFileFailure(
    FileFailure kind, const QString &message, const std::error_code &error)
{
    throw FileException(kind, message, storeOsError(error));
}

bool isRequestFileName(const QString &name)
{
    // The 5 is the length of ".json", so a name has 41 characters. Where the dashes stand is not
    // looked at; `read` later compares the name with the id in the request.
    if (name.size() != kRequestNameLength + 5 || !name.endsWith(u".json")) {
        return false;
    }
    for (qsizetype i = 0; i < kRequestNameLength; ++i) {
        const char16_t unit = name.at(i).unicode();
        if (!((unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || unit == u'-')) {
            return false;
        }
    }
    return true;
}

// A failed look raises instead of passing for `missing`, because callers take `missing` as leave
// to create a folder or to report that there is no record.
FileEntryType entryTypeAt(const QString &path)
{
    FileEntryType type = FileEntryType::missing;
    if (const std::error_code error = fileEntryTypeOf(storePath(path), type)) {
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not look at %1.").arg(path), error);
    }
    return type;
}

// The local application-data folder as the file system resolves it: the nearest folder of it
// that exists, resolved, and the rest of it as written.
QString resolvedAppDataFolder(const TarnelPaths &paths, const QString &folder)
{
    QString existing = paths.normalize(folder);
    QStringList rest;
    FileEntryType type = FileEntryType::missing;
    // With only "/a" present, "/a/b/c" leaves "b" and "c" in `rest`. If "/a" is a link to "/x",
    // the result is "/x/b/c". An error also ends the loop, and when the resolving then fails too,
    // the folder is used as written.
    while (!fileEntryTypeOf(storePath(existing), type) && type == FileEntryType::missing) {
        const QString parent = paths.dirname(existing);
        if (paths.equals(parent, existing)) {
            return folder;
        }
        rest.prepend(paths.basename(existing));
        existing = parent;
    }
    std::filesystem::path resolved;
    if (resolvePath(storePath(existing), resolved)) {
        return folder;
    }
    rest.prepend(storeText(resolved));
    return paths.join(rest);
}

QString rootFor(const AppPaths &appPaths, const TarnelPaths &paths)
{
    QString appData = appPaths.localAppDataDir().value_or(QString());
    // `isRedirected` compares a path with its resolved form, so a link above the application-data
    // folder would make `initialize` refuse every operation. Resolving that part beforehand lets
    // such a link pass, while links further down are still refused.
    if (!paths.isWindows() && paths.isAbsolute(appData)) {
        appData = resolvedAppDataFolder(paths, appData);
    }
    // Empty parts drop out: without the application-data folder the root is relative, which
    // every operation refuses.
    return paths.join({ appData, QStringLiteral("Ostrel"), QStringLiteral("TarnelKorvane"),
        QStringLiteral("dev") });
}

// Creates the missing folders down to `folder`, each one only its owner may open.
void createOwnerOnlyFolders(const TarnelPaths &paths, const QString &folder)
{
    QStringList missing;
    // Climbs from the deepest folder and prepends, so the list starts with the outermost missing
    // one; mkdir makes a single level and needs its parent in place. The permissions go to new
    // folders only, and those already there keep theirs.
    for (QString level = folder; entryTypeAt(level) == FileEntryType::missing;
         level = paths.dirname(level)) {
        if (paths.equals(paths.dirname(level), level)) {
            break;
        }
        missing.prepend(level);
    }
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &level : std::as_const(missing)) {
        // Cleared so that the error reported below comes from this mkdir and not from an earlier
        // call.
        clearLastOsError();
        // A failed mkdir is forgiven when the folder is there by now, as when another process made
        // it in between.
        if (!QDir().mkdir(level, ownerOnly) && entryTypeAt(level) == FileEntryType::missing) {
            throw FileException(FileFailure::createFailed,
                QStringLiteral("Could not create the folder %1.").arg(level), lastOsError());
        }
    }
}

// The rename `write` uses when the seams bring none; an empty result means it succeeded.
std::optional<OsError> durableRename(const QString &from, const QString &to)
{
    if (const std::error_code error = renameDurably(storePath(from), storePath(to))) {
        return storeOsError(error);
    }
    return std::nullopt;
}

} // namespace

// `rootFor` reads m_paths, so m_paths has to be declared before m_root: members are initialised in
// the order of declaration. Nothing is created on disk here.
ViewerTarnelBridgeStore::ViewerTarnelBridgeStore(const AppPaths &appPaths, Seams seams)
    : m_paths(appPaths.pathPolicy())
    , m_root(rootFor(appPaths, m_paths))
    , m_seams(std::move(seams))
{
}

QString ViewerTarnelBridgeStore::requests() const
{
    return m_paths.join({ m_root, QStringLiteral("requests") });
}

// The name cannot pass for a request: "<id>.receipt.json" is longer than the 41 characters
// `isRequestFileName` asks for.
QString ViewerTarnelBridgeStore::receiptPath(const QString &requestId) const
{
    return m_paths.join({ requests(), requestId + QStringLiteral(".receipt.json") });
}

// Redirected: the file system resolves the path to another place (a link or junction on the
// way). A link that leads nowhere is redirected too.
bool ViewerTarnelBridgeStore::isRedirected(const QString &path) const
{
    std::filesystem::path resolved;
    // The path must exist for a useful answer, since a missing one counts as redirected. Callers
    // make sure of that first.
    if (const std::error_code error = resolvePath(storePath(path), resolved)) {
        if (error == std::errc::no_such_file_or_directory) {
            return true;
        }
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not resolve %1.").arg(path), error);
    }
    return !m_paths.equals(storeText(resolved), path);
}

void ViewerTarnelBridgeStore::initialize() const
{
    if (!m_paths.isAbsolute(m_root)) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kNoFolder);
    }
    // The nearest folder that exists is checked before anything is created, so that nothing
    // is ever created through a link.
    QString nearest = m_paths.normalize(m_root);
    while (entryTypeAt(nearest) == FileEntryType::missing) {
        const QString parent = m_paths.dirname(nearest);
        if (m_paths.equals(parent, nearest)) {
            break;
        }
        nearest = parent;
    }
    if (isRedirected(nearest)) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kFolderRedirected);
    }
    createOwnerOnlyFolders(m_paths, m_paths.normalize(requests()));
    // The check above reached only as far down as m_root. A `requests` folder that was already
    // there as a link, or a folder swapped during the creation, is caught here.
    if (isRedirected(m_root) || isRedirected(requests())) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kFolderRedirected);
    }
}

QString ViewerTarnelBridgeStore::requestFilePath(const QString &path) const
{
    // The normal form is what gets judged and returned, so "requests/x/../<id>.json" counts as
    // "requests/<id>.json", while a file in a subfolder does not pass. An empty string means
    // refused: `read` raises on it, `reject` returns quietly.
    const QString normal = m_paths.normalize(path);
    if (!m_paths.isAbsolute(path) || !m_paths.equals(m_paths.dirname(normal), requests())
        || !isRequestFileName(m_paths.basename(normal))) {
        return QString();
    }
    return normal;
}

ViewerTarnelEnvelope ViewerTarnelBridgeStore::read(const QString &path) const
{
    initialize();
    const QString file = requestFilePath(path);
    if (file.isEmpty()) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kOutsideFolder);
    }
    // One open file for every check and the read: the name may change meanwhile, the file
    // read is the file checked.
    RegularFile request;
    const RegularFile::Outcome opened = request.open(storePath(file));
    if (opened == RegularFile::Outcome::notRegular) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kOutsideFolder);
    }
    if (opened == RegularFile::Outcome::failed) {
        throwFileFailure(FileFailure::readFailed, QStringLiteral("Could not open %1.").arg(file),
            request.error());
    }
    std::filesystem::path resolved;
    if (const std::error_code error = request.resolvedPath(resolved)) {
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not resolve %1.").arg(file), error);
    }
    // Compares where the open file really lies with the path asked for, so a link cannot lead the
    // read outside the folder.
    if (!m_paths.equals(storeText(resolved), file)) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kOutsideFolder);
    }
    if (request.size() < 1 || request.size() > std::uint64_t(kMaxRequestBytes)) {
        refuseStore(ViewerTarnelBridgeFailure::invalidRequest, kTooLarge);
    }
    // One byte past the limit tells a file that grew since its size was taken.
    std::string bytes;
    if (const std::error_code error = request.read(std::size_t(kMaxRequestBytes) + 1, bytes)) {
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not read %1.").arg(file), error);
    }
    if (qint64(bytes.size()) > kMaxRequestBytes) {
        refuseStore(ViewerTarnelBridgeFailure::invalidRequest, kTooLarge);
    }
    ViewerTarnelEnvelope envelope;
    envelope.request = ViewerTarnelRequest::fromJson(parseJson(std::string_view(bytes)));
    // The receipt path is built from the request id. With name and id equal, the receipt belongs
    // to exactly this file.
    if (m_paths.basename(file) != envelope.request.requestId + QStringLiteral(".json")) {
        refuseStore(ViewerTarnelBridgeFailure::invalidRequest, kMisnamed);
    }
    envelope.file = file;
    envelope.modifiedAt = Instant{ request.modifiedMicroseconds(), true };
    // Hashes the bytes as read, not the parsed request, so even a change of white space gives
    // another value.
    envelope.sha256 = sha256Hex(QByteArray::fromStdString(bytes));
    return envelope;
}

void ViewerTarnelBridgeStore::reject(
    const QString &path, const ViewerTarnelBridgeException &failure) const
{
    initialize();
    const QString file = requestFilePath(path);
    FileEntryType type = FileEntryType::missing;
    // A receipt is written only for a regular file in its proper place. In other cases the method
    // returns without one, so a rejected path cannot cause a write.
    if (file.isEmpty() || fileEntryTypeOf(storePath(file), type)
        || type != FileEntryType::regularFile) {
        return;
    }
    std::filesystem::path resolved;
    if (resolvePath(storePath(file), resolved) || !m_paths.equals(storeText(resolved), file)) {
        return;
    }
    // The id comes from the file name, less the 5 characters of ".json", because the content may
    // be the very thing that failed to parse.
    const QString requestId = tarnelUuid(Json(m_paths.basename(file).chopped(5).toStdString()));
    Json receipt = Json::object();
    receipt["schemaVersion"] = 1;
    receipt["requestId"] = requestId.toStdString();
    receipt["status"] = "error";
    receipt["code"] = failure.code().toStdString();
    receipt["message"] = failure.message().toStdString();
    write(receiptPath(requestId), receipt);
}

std::optional<Json> ViewerTarnelBridgeStore::readReceipt(const ViewerTarnelEnvelope &envelope) const
{
    initialize();
    const QString file = receiptPath(envelope.request.requestId);
    RegularFile receipt;
    // A receipt that cannot be opened, resolved, read or parsed counts as none, unlike in
    // `readRecordFile`, where such a file raises. Only `initialize` reports its failures from
    // here.
    if (receipt.open(storePath(file)) != RegularFile::Outcome::opened) {
        return std::nullopt; // missing, or no regular file
    }
    std::filesystem::path resolved;
    if (receipt.resolvedPath(resolved) || !m_paths.equals(storeText(resolved), file)
        || receipt.size() > std::uint64_t(kMaxRequestBytes)) {
        return std::nullopt;
    }
    std::string bytes;
    if (receipt.read(std::size_t(kMaxRequestBytes) + 1, bytes)
        || qint64(bytes.size()) > kMaxRequestBytes) {
        return std::nullopt;
    }
    try {
        Json object = parseJson(std::string_view(bytes));
        if (object.is_object()) {
            return object;
        }
    } catch (const FormatException &) {
    }
    return std::nullopt;
}

std::optional<std::string> ViewerTarnelBridgeStore::readRecordFile(
    const QString &file, const QString &invalid) const
{
    initialize();
    // Asked before opening, so that a record never saved gives nothing, while one that exists but
    // cannot be opened is a failure. Callers treat the two very differently: `grants` turns the
    // first into an empty list.
    if (entryTypeAt(file) == FileEntryType::missing) {
        return std::nullopt;
    }
    // Uses the caller's message, so the same checks serve the connections file and the retarget
    // records.
    const auto refuse = [&invalid] {
        throw ViewerTarnelBridgeException(ViewerTarnelBridgeFailure::invalidStore, invalid);
    };
    RegularFile record;
    const RegularFile::Outcome opened = record.open(storePath(file));
    if (opened == RegularFile::Outcome::notRegular) {
        refuse(); // a link, folder or device under the record's name
    }
    if (opened == RegularFile::Outcome::failed) {
        throwFileFailure(FileFailure::readFailed, QStringLiteral("Could not open %1.").arg(file),
            record.error());
    }
    std::filesystem::path resolved;
    if (const std::error_code error = record.resolvedPath(resolved)) {
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not resolve %1.").arg(file), error);
    }
    if (!m_paths.equals(storeText(resolved), file)
        || record.size() > std::uint64_t(kMaxRecordBytes)) {
        refuse();
    }
    // One byte past the limit tells a file that grew since its size was taken; nothing more
    // is read.
    std::string bytes;
    if (const std::error_code error = record.read(std::size_t(kMaxRecordBytes) + 1, bytes)) {
        throwFileFailure(
            FileFailure::readFailed, QStringLiteral("Could not read %1.").arg(file), error);
    }
    if (qint64(bytes.size()) > kMaxRecordBytes) {
        refuse();
    }
    return bytes;
}

void ViewerTarnelBridgeStore::receipt(
    const ViewerTarnelEnvelope &envelope, const Json &members) const
{
    Json receipt = Json::object();
    receipt["schemaVersion"] = 1;
    receipt["requestId"] = envelope.request.requestId.toStdString();
    for (const auto &[key, value] : members.items()) {
        receipt[key] = value;
    }
    // The path comes from the envelope's request id, the same one `readReceipt` looks under; a
    // later receipt for the request replaces the earlier one.
    write(receiptPath(envelope.request.requestId), receipt);
}

void ViewerTarnelBridgeStore::write(const QString &target, const Json &object) const
{
    initialize();
    // The type is asked first because `isRedirected` takes a missing path for redirected, which
    // would refuse the first write of every file.
    if (entryTypeAt(target) != FileEntryType::missing && isRedirected(target)) {
        refuseStore(ViewerTarnelBridgeFailure::invalidPath, kTargetRedirected);
    }
    AtomicWriteOptions options;
    // The temporary file lies beside the target, so the rename stays within one folder. A new id
    // in each name keeps two writes of the same target from sharing a temporary file.
    options.temporaryPath = target + u'.' + newTarnelConnectionId() + QStringLiteral(".tmp");
    options.renameRetry = { kRenameAttempts, kRenameWaitStep, m_seams.wait };
    options.rename = m_seams.rename ? m_seams.rename : durableRename;
    writeFileAtomically(target, writeJsonBytes(object), options);
}

} // namespace korvane
