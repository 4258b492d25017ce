/*
 * Decides whether a failed import may run again and keeps downloaded images for reuse. check()
 * looks for a matching hold first in process memory, then in the hold file; fail() writes to both
 * in the same order. Each hold carries the epoch its run began with, and clear() raises that
 * epoch, which cuts off holds and running imports from before. read() and save() serve the image
 * cache in the same folder, independent of holds. Write failures on disk are swallowed here, as
 * both files and images can be done without.
 */
#include "bridge/floor_plans/viewer_tarnel_floor_plan_retry.h"

#include "base/files.h"
#include "base/sha256.h"
#include "bridge/viewer_tarnel_floor_plan_deferred.h"
#include "bridge/viewer_tarnel_floor_plan_held.h"
#include "platform/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <list>

namespace korvane {

namespace {

// The process-wide state: the last hold recorded per scope, newest last, and the epochs.
struct ProcessState
{
    // Keys are scopes, folder plus project key, so keepers over different folders don't see each
    // other's holds. A scope has at most one entry, because rememberHold drops the old one before
    // adding.
    std::list<std::pair<QString, Json>> memory;
    QHash<QString, qint64> epochs;
};

ProcessState &processState()
{
    static ProcessState state;
    return state;
}

std::optional<Json> rememberedHold(const QString &scope)
{
    for (const auto &[key, hold] : processState().memory) {
        if (key == scope) {
            return hold;
        }
    }
    return std::nullopt;
}

void forgetHold(const QString &scope)
{
    processState().memory.remove_if([&scope](const auto &entry) { return entry.first == scope; });
}

void rememberHold(const QString &scope, const Json &hold)
{
    // Dropping the earlier entry first moves a repeated scope to the newest end, so the trim below
    // takes the scopes that have gone longest without a failure.
    forgetHold(scope);
    auto &memory = processState().memory;
    memory.emplace_back(scope, hold);
    while (memory.size() > std::size_t(ViewerTarnelFloorPlanRetry::kMaxHolds)) {
        memory.pop_front();
    }
}

// Format failures (parsers' included) and file-system failures repeat until something
// changes; network and backend failures pass.
bool isPermanent(std::exception_ptr failure)
{
    try {
        // Rethrowing is the way to learn the type held in an exception_ptr; the handlers sort it
        // and nothing leaves this function.
        std::rethrow_exception(failure);
    } catch (const FormatException &) {
        return true;
    } catch (const FileException &) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isQuiet(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTarnelFloorPlanDeferred &) {
        // Both types mean that the run was stopped on purpose, so they say nothing about whether a
        // later attempt would fail.
        return true;
    } catch (const ViewerTarnelFloorPlanHeld &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The bytes of a regular file (no link followed) no longer than `limit`; none for anything
// else, a longer file included.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    RegularFile file;
    if (file.open(path.toStdU16String()) != RegularFile::Outcome::opened) {
        return std::nullopt;
    }
    if (file.size() > std::uint64_t(limit)) {
        return std::nullopt;
    }
    std::string bytes;
    // One byte beyond the limit is requested, so a file that grew after the size check shows up as
    // too long instead of being cut off unnoticed.
    if (file.read(std::size_t(limit) + 1, bytes) || qint64(bytes.size()) > limit) {
        return std::nullopt;
    }
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The files of the folder (not its subfolders) ending with `suffix`, oldest first.
QFileInfoList filesOldestFirst(const QString &folder, const QString &suffix)
{
    QFileInfoList files = QDir(folder).entryInfoList(
        { QStringLiteral("*") + suffix }, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    std::stable_sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    return files;
}

QString canonicalFolder(const QString &folder)
{
    // Different spellings of one folder must give one scope: "/a/x/../b" and "/a/b" both become
    // "/a/b". Links are not resolved.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

ViewerTarnelFloorPlanRetry::ViewerTarnelFloorPlanRetry(QString folder, Clock now)
    : m_folder(std::move(folder))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

QString ViewerTarnelFloorPlanRetry::projectKey(const QString &ownerId, const QString &projectId)
{
    // The JSON array keeps the border between the two ids, so "ab" with "c" and "a" with "bc" give
    // different digests, which plain joining would not.
    return sha256Hex(QString::fromStdString(
        writeJson(Json::array({ jsonString(ownerId), jsonString(projectId) }))));
}

QString ViewerTarnelFloorPlanRetry::stateKey(
    const QString &packageKey, qint64 generation, const QList<KorvaneTarnelFloorPlan> &floorPlans)
{
    // The order of the plans is part of the digest, so the same plans in another order count as
    // another state.
    Json plans = Json::array();
    for (const KorvaneTarnelFloorPlan &plan : floorPlans) {
        plans.push_back(plan.toJson());
    }
    return sha256Hex(QString::fromStdString(
        writeJson(Json::array({ jsonString(packageKey), generation, std::move(plans) }))));
}

QString ViewerTarnelFloorPlanRetry::scope(const QString &projectKey) const
{
    return canonicalFolder(m_folder) + u'/' + projectKey;
}

QString ViewerTarnelFloorPlanRetry::holdFile(const QString &projectKey) const
{
    return joinPath(m_folder, projectKey + QStringLiteral(".hold"));
}

QString ViewerTarnelFloorPlanRetry::cacheFile(const QString &receiptIdentity) const
{
    return joinPath(m_folder, receiptIdentity + QStringLiteral(".png"));
}

qint64 ViewerTarnelFloorPlanRetry::epoch(const QString &projectKey) const
{
    return processState().epochs.value(scope(projectKey), 0);
}

bool ViewerTarnelFloorPlanRetry::holds(
    const Json &hold, const QString &scope, const QString &stateKey) const
{
    if (!hold.is_object()) {
        return false;
    }
    // A hold for another state does not block: once the package, the generation or a plan changes,
    // the import may be tried again at once.
    const auto state = hold.find("state");
    if (state == hold.end() || !state->is_string() || qStringFromJson(*state) != stateKey) {
        return false;
    }
    const auto &epochs = processState().epochs;
    // Before the first clear in this process the scope has no entry, and a hold file counts
    // whatever epoch it carries, as when it comes from an earlier process. After the first clear
    // the epoch is 1, and a file carrying 0 is ignored.
    if (epochs.contains(scope)) {
        // A hold written before a clear in this process no longer counts.
        const auto epoch = hold.find("epoch");
        if (epoch == hold.end() || !epoch->is_number_integer()
            || epoch->get<qint64>() != epochs.value(scope)) {
            return false;
        }
    }
    const auto permanent = hold.find("permanent");
    if (permanent != hold.end() && permanent->is_boolean() && permanent->get<bool>()) {
        return true;
    }
    const auto retryAt = hold.find("retryAt");
    // A hold that is neither permanent nor has a whole-number retryAt does not block. The end is
    // exclusive: with retryAt 1060000 the state is held at 1059999 and free at 1060000.
    return retryAt != hold.end() && retryAt->is_number_integer()
        && m_now() < retryAt->get<qint64>();
}

std::optional<Json> ViewerTarnelFloorPlanRetry::readHoldFile(const QString &projectKey) const
{
    const auto bytes = readRegularFile(holdFile(projectKey), kMaxHoldFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    try {
        return parseJson(*bytes);
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

void ViewerTarnelFloorPlanRetry::check(const QString &projectKey, const QString &stateKey) const
{
    const QString key = scope(projectKey);
    // Memory comes first because it may hold what could not be written to disk. A remembered hold
    // that no longer applies does not end the check, since another process may have left a newer
    // file.
    if (const auto remembered = rememberedHold(key);
        remembered && holds(*remembered, key, stateKey)) {
        throw ViewerTarnelFloorPlanHeld();
    }
    if (const auto hold = readHoldFile(projectKey); hold && holds(*hold, key, stateKey)) {
        throw ViewerTarnelFloorPlanHeld();
    }
}

void ViewerTarnelFloorPlanRetry::fail(const QString &projectKey, const QString &stateKey,
    std::exception_ptr failure, qint64 epoch, const std::function<bool()> &isCurrent) const
{
    if (isQuiet(failure)) {
        return;
    }
    // Used before recording and again around each file step. The epoch comparison catches a clear
    // that came after the run began, even if isCurrent still answers true.
    const auto stillValid = [this, &projectKey, &isCurrent, epoch] {
        return isCurrent() && this->epoch(projectKey) == epoch;
    };
    if (!stillValid()) {
        return;
    }
    Json hold = Json::object();
    hold["state"] = jsonString(stateKey);
    hold["permanent"] = isPermanent(failure);
    hold["epoch"] = epoch;
    // Set for permanent holds too, where holds() returns before reading it. A failure at 1000000
    // gives 1060000.
    hold["retryAt"] = m_now() + kTemporaryHoldMilliseconds;
    // Memory is set before the file is tried, so the hold stands even if writeHoldFile gives up.
    rememberHold(scope(projectKey), hold);
    writeHoldFile(projectKey, hold, stillValid);
}

void ViewerTarnelFloorPlanRetry::writeHoldFile(
    const QString &projectKey, const Json &hold, const std::function<bool()> &stillValid) const
{
    QString temporary;
    try {
        createFolders(m_folder);
        if (!stillValid()) {
            return;
        }
        temporary = createPrivateTempDir(QStringLiteral("hold-"), m_folder);
        AtomicWriteOptions options;
        options.temporaryPath = joinPath(temporary, QStringLiteral("state"));
        // A run superseded while its hold was being written leaves the newer decision alone.
        bool written = false;
        // Replaces the final rename so that validity is asked at the last moment. Returning no
        // error without renaming leaves the written file in the temporary folder, which is removed
        // below, and `written` stays false so that no trimming follows.
        options.rename = [&](const QString &from, const QString &to) -> std::optional<OsError> {
            if (!stillValid()) {
                return std::nullopt;
            }
            // QFile::rename does not overwrite an existing file, so the old hold has to go first.
            QFile::remove(to);
            if (!stillValid()) {
                return std::nullopt;
            }
            // Cleared so that an error left by an earlier call is not reported as the reason for
            // this rename.
            clearLastOsError();
            if (!QFile::rename(from, to)) {
                return lastOsError().value_or(OsError{});
            }
            written = true;
            return std::nullopt;
        };
        writeFileAtomically(holdFile(projectKey), writeJsonBytes(hold), options);
        if (written) {
            trimHoldFiles(holdFile(projectKey));
        }
    } catch (const FileException &) {
        // The hold stands in this process all the same.
    }
    // Reached on success, on a superseded run and after a caught file failure; the path is empty
    // if the folder was not created.
    if (!temporary.isEmpty()) {
        QDir(temporary).removeRecursively();
    }
}

void ViewerTarnelFloorPlanRetry::trimHoldFiles(const QString &kept) const
{
    QFileInfoList holds = filesOldestFirst(m_folder, QStringLiteral(".hold"));
    qsizetype remaining = holds.size();
    const QString keptPath = QFileInfo(kept).absoluteFilePath();
    for (const QFileInfo &hold : holds) {
        if (remaining <= kMaxHolds) {
            break;
        }
        // The hold just written is passed over even if its time stamp sorts it among the oldest.
        // With 130 files, the two oldest others are removed.
        if (hold.absoluteFilePath() == keptPath) {
            continue;
        }
        QFile::remove(hold.absoluteFilePath());
        --remaining;
    }
}

void ViewerTarnelFloorPlanRetry::clear(const QString &projectKey) const
{
    const QString key = scope(projectKey);
    auto &epochs = processState().epochs;
    // The epoch is raised even if there is no hold, because a run may be under way; its fail()
    // then finds a different epoch and records nothing.
    epochs.insert(key, epochs.value(key, 0) + 1);
    forgetHold(key);
    QFile::remove(holdFile(projectKey));
}

std::optional<QByteArray> ViewerTarnelFloorPlanRetry::read(
    const QString &receiptIdentity, const KorvaneTarnelFloorPlan &plan) const
{
    const QString path = cacheFile(receiptIdentity);
    const auto bytes = readRegularFile(path, plan.media().byteLength);
    // Longer files were already refused by the limit, so this catches shorter ones. A file of
    // another length is passed over but not deleted; only one of the right length with wrong
    // content is.
    if (!bytes || bytes->size() != plan.media().byteLength) {
        return std::nullopt;
    }
    try {
        plan.verifyBytes(*bytes);
    } catch (const FormatException &) {
        QFile::remove(path);
        return std::nullopt;
    }
    return bytes;
}

void ViewerTarnelFloorPlanRetry::save(const QString &receiptIdentity,
    const KorvaneTarnelFloorPlan &plan, const QByteArray &bytes) const
{
    // Outside the try block, so wrong bytes reach the caller as an exception and do not end as a
    // silent cache miss.
    plan.verifyBytes(bytes);
    QString temporary;
    try {
        createFolders(m_folder);
        temporary = createPrivateTempDir(QStringLiteral("cache-"), m_folder);
        AtomicWriteOptions options;
        options.temporaryPath = joinPath(temporary, QStringLiteral("image"));
        writeFileAtomically(cacheFile(receiptIdentity), bytes, options);
        trimCache(cacheFile(receiptIdentity));
    } catch (const FileException &) {
        // The image is simply not cached.
    }
    if (!temporary.isEmpty()) {
        QDir(temporary).removeRecursively();
    }
}

void ViewerTarnelFloorPlanRetry::trimCache(const QString &kept) const
{
    const QFileInfoList images = filesOldestFirst(m_folder, QStringLiteral(".png"));
    qsizetype remaining = images.size();
    qint64 total = 0;
    for (const QFileInfo &image : images) {
        total += image.size();
    }
    const QString keptPath = QFileInfo(kept).absoluteFilePath();
    for (const QFileInfo &image : images) {
        // Both limits must be met before the loop stops. Six images of 30 MiB meet the count but
        // total 180 MiB, so the two oldest go and 120 MiB remain.
        if (remaining <= kMaxCachedImages && total <= kMaxCachedBytes) {
            break;
        }
        if (image.absoluteFilePath() == keptPath) {
            continue;
        }
        QFile::remove(image.absoluteFilePath());
        --remaining;
        total -= image.size();
    }
}

void ViewerTarnelFloorPlanRetry::resetProcessState()
{
    processState() = ProcessState();
}

} // namespace korvane
