/*
 * Keeps the section preferences as small JSON files named by a hash of channel and account. load()
 * and save() work out path and scope at the call and queue a self-contained job on the same
 * mutation queue, so they run in the order asked. The scope stands inside the file as well as in
 * its name, and reading refuses a mismatch. Reading is strict about the section flags but lenient
 * about the sort names.
 */
#include "library/viewer_home_section_store.h"

#include "base/files.h"
#include "base/sha256.h"

#include <QDir>
#include <QFile>

namespace korvane {

namespace {

// The preferences in one candidate file, or none when it fails any check.
std::optional<ViewerHomeSectionPreferences> readCandidate(const QString &path, const QString &scope)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)
        || file.size() > ViewerHomeSectionStore::kMaximumFileBytes) {
        return std::nullopt;
    }
    // Asks for one byte over the limit: a file that grew after the size check yields 4097 bytes
    // and is refused, not cut off and parsed.
    const QByteArray bytes = file.read(ViewerHomeSectionStore::kMaximumFileBytes + 1);
    if (bytes.size() > ViewerHomeSectionStore::kMaximumFileBytes) {
        return std::nullopt;
    }
    try {
        const Json value = parseJson(bytes);
        // A null default makes a missing key fail the comparison like a wrong value.
        if (!value.is_object() || value.value("schemaVersion", Json()) != Json(1)
            || value.value("scope", Json()) != jsonString(scope)) {
            return std::nullopt;
        }
        const Json sections = value.value("sections", Json());
        if (!sections.is_object()) {
            return std::nullopt;
        }
        // One missing or non-boolean flag rejects the whole file, so get<bool>() below meets real
        // booleans and load() moves on to the backup.
        for (const char *key : { "cloud", "teams", "local" }) {
            if (!sections.value(key, Json()).is_boolean()) {
                return std::nullopt;
            }
        }
        const Json sorting = value.value("sorting", Json());
        // A missing or non-string sort name is passed on as nullopt, so a file without "sorting"
        // is still accepted.
        const auto sortOf = [&sorting](const char *key) {
            const Json name = sorting.is_object() ? sorting.value(key, Json()) : Json();
            return viewerProjectSortFromName(
                name.is_string() ? std::optional(qStringFromJson(name)) : std::nullopt);
        };
        return ViewerHomeSectionPreferences{ .cloud = sections["cloud"].get<bool>(),
            .teams = sections["teams"].get<bool>(),
            .local = sections["local"].get<bool>(),
            .cloudSort = sortOf("cloud"),
            .teamsSort = sortOf("teams"),
            .localSort = sortOf("local"),
            .unorganizedSort = sortOf("unorganized") };
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

ViewerHomeSectionStore::ViewerHomeSectionStore(QString folder, QString channel)
    : m_folder(std::move(folder))
    , m_channel(std::move(channel))
{
}

ViewerHomeSectionStore::~ViewerHomeSectionStore() = default;

QString ViewerHomeSectionStore::scopeOf(const std::optional<QString> &accountId) const
{
    // The array keeps the two parts apart, and signed out is a JSON null: ["a",null] hashes
    // differently from an account whose id is the text "null".
    const Json scope =
        Json::array({ jsonString(m_channel), accountId ? jsonString(*accountId) : Json(nullptr) });
    return sha256Hex(writeJsonBytes(scope));
}

QString ViewerHomeSectionStore::fileOf(const std::optional<QString> &accountId) const
{
    return joinPath(m_folder, scopeOf(accountId) + QStringLiteral(".json"));
}

QFuture<ViewerHomeSectionPreferences> ViewerHomeSectionStore::load(
    const std::optional<QString> &accountId)
{
    // Path and scope are captured as values, so the job needs neither the store's members nor the
    // accountId reference when it runs.
    return m_mutations.enqueue([path = fileOf(accountId), scope = scopeOf(accountId)] {
        for (const QString &candidate : { path, path + QStringLiteral(".bak") }) {
            if (const auto preferences = readCandidate(candidate, scope)) {
                return *preferences;
            }
        }
        return ViewerHomeSectionPreferences();
    });
}

QFuture<void> ViewerHomeSectionStore::save(
    const std::optional<QString> &accountId, const ViewerHomeSectionPreferences &preferences)
{
    const QString scope = scopeOf(accountId);
    const Json value{ { "schemaVersion", 1 }, { "scope", jsonString(scope) },
        { "sections", preferences.toJson() }, { "sorting", preferences.sortingJson() } };
    // The content is serialised before queuing, so later changes to the caller's preferences do
    // not reach this write.
    return m_mutations.enqueue([folder = m_folder, path = fileOf(accountId),
                                   content = writeJsonBytes(value)] {
        // mkpath() also succeeds when the folder already exists, so each save can call it.
        if (!QDir().mkpath(folder)) {
            throw FileException(FileFailure::createFailed,
                QStringLiteral("Could not create the folder %1.").arg(folder));
        }
        // The writer's own temporary name is the one this file wants:
        // "<file>.<process id>-<n>.tmp".
        writeFileAtomically(path, content, AtomicWriteOptions{ .backup = AtomicBackup::setAside });
    });
}

} // namespace korvane
