#pragma once

#include "base/json.h"
#include "model/korvane_tarnel_floor_plan.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace korvane {

// Keeps a linked project's failed floor-plan import as a hold, so that repeated refreshes do
// not repeat it, and a small cache of verified plan images, so that a repeated import does
// not download them again. A hold applies to one state (package, generation, door plans and
// plans): it is permanent for format and file-system failures and lasts 60 s for others; the
// user's sync lifts it by raising the project's retry epoch.
//
// Holds ("<project key>.hold", at most 128) and images ("<receipt identity>.png", at most 6
// and 128 MiB) lie in one folder that several app processes share: each is written into a
// new folder of its own and renamed into place. Holds recorded and epochs raised in this
// process are shared by every keeper over the same folder. Runs on the UI thread.
class ViewerTarnelFloorPlanRetry
{
public:
    static constexpr int kMaxHolds = 128;
    static constexpr qint64 kMaxHoldFileBytes = 2048;
    static constexpr qint64 kTemporaryHoldMilliseconds = 60000;
    static constexpr int kMaxCachedImages = 6;
    static constexpr qint64 kMaxCachedBytes = 128LL * 1024 * 1024;

    using Clock = std::function<qint64()>; // milliseconds since 1970 UTC

    explicit ViewerTarnelFloorPlanRetry(QString folder, Clock now = {});

    const QString &folder() const { return m_folder; }

    // Digest of [owner id, project id].
    static QString projectKey(const QString &ownerId, const QString &projectId);
    // Digest of [package key, generation, [each plan's JSON]].
    static QString stateKey(const QString &packageKey, qint64 generation,
        const QList<KorvaneTarnelFloorPlan> &floorPlans);

    // The project's retry epoch in this process; 0 before its first clear.
    qint64 epoch(const QString &projectKey) const;
    // Throws ViewerTarnelFloorPlanHeld while the state is held; unreadable, oversized or
    // malformed hold files count as no hold.
    void check(const QString &projectKey, const QString &stateKey) const;
    // Records a hold for a failed run that began at `epoch`, unless the failure is deferred or
    // held, the run is no longer current or the epoch moved on. A hold whose file cannot be
    // written still holds in this process.
    void fail(const QString &projectKey, const QString &stateKey, std::exception_ptr failure,
        qint64 epoch, const std::function<bool()> &isCurrent) const;
    // Lifts the hold and starts a new epoch; a run begun before can no longer record one.
    void clear(const QString &projectKey) const;

    // The cached image of a plan, verified against it; a wrong file is deleted.
    std::optional<QByteArray> read(
        const QString &receiptIdentity, const KorvaneTarnelFloorPlan &plan) const;
    // Caches verified bytes and trims the oldest images. Throws the plan's "Tarnel floor-plan
    // bytes do not match." for other bytes; file-system failures leave the cache as it was.
    void save(const QString &receiptIdentity, const KorvaneTarnelFloorPlan &plan,
        const QByteArray &bytes) const;

    // Forgets this process's holds and epochs (tests that play a new process).
    static void resetProcessState();

private:
    QString scope(const QString &projectKey) const;
    QString holdFile(const QString &projectKey) const;
    QString cacheFile(const QString &receiptIdentity) const;
    bool holds(const Json &hold, const QString &scope, const QString &stateKey) const;
    std::optional<Json> readHoldFile(const QString &projectKey) const;
    void writeHoldFile(
        const QString &projectKey, const Json &hold, const std::function<bool()> &stillValid) const;
    void trimHoldFiles(const QString &kept) const;
    void trimCache(const QString &kept) const;

    QString m_folder;
    Clock m_now;
};

} // namespace korvane
