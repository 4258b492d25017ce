// Moves interrupted at each point through the real gateway: whatever happened, both heads are
// before the move or both after it, the pending move's reconciliation says which, every moved
// photo is in exactly one head package, and a retry commits the move once.
#include "base/failure.h"
#include "base/service_failures.h"
#include "capture_move_seeding.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "transfer/viewer_atomic_capture_move_publisher.h"
#include "transfer/viewer_capture_move_exceptions.h"
#include "transfer/viewer_cloud_caching_capture_move_publisher.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_pending_capture_move.h"
#include "transfer/viewer_supabase_capture_move_transport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_capture_move_fault_end_to_end_test {
namespace {

using namespace korvane::testing;

// The request ids of one round: the first move, and a new one when none was sent.
QString roundRequest(char first, int round)
{
    // Adding 10 keeps the ending at two digits, so the last group has its 12 characters: round 0
    // ends in "10" and round 7 in "17". This holds up to round 89.
    return QChar::fromLatin1(first) + QStringLiteral("f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e")
        + QString::number(round + 10);
}

// A stand-in package: one line per photo, its id and the SHA-256 of its bytes.
QByteArray packageHolding(const QStringList &photos, const QByteArray &project)
{
    // The project in the first line keeps packages apart that hold the same photos. It has no
    // colon, by which the count of photos tells it from a photo's line.
    QByteArray bytes = "paket " + project + "\n";
    for (const QString &photo : photos) {
        bytes += photo.toUtf8() + ':' + sha256Hex(photo.toUtf8() + "-slika").toUtf8() + '\n';
    }
    return bytes;
}

// Stops the program, as far as the move sees it, once the packages are stored: the commit is
// never sent.
class StoppingTransport : public ViewerSupabaseCaptureMoveTransport
{
public:
    using ViewerSupabaseCaptureMoveTransport::ViewerSupabaseCaptureMoveTransport;
    bool stopBeforeCommit = false;
    QFuture<Json> commitCaptureMove(const Json &parameters) override
    {
        // Fails before the real transport is called, so the server hears nothing of the commit
        // while both uploads have gone through it as usual.
        if (stopBeforeCommit) {
            return failedFuture<Json>(StateFailure(QStringLiteral("the program stopped")));
        }
        return ViewerSupabaseCaptureMoveTransport::commitCaptureMove(parameters);
    }
};

// Adds the move to the signed-in machine: the transport over the service's connection, then the
// publisher over that transport. This order matters, as each member refers to the one before it.
struct MoveMachine : TransferMachine
{
    QTemporaryDir files;
    StoppingTransport moveTransport{ service->transport() };
    ViewerAtomicCaptureMovePublisher publisher{ moveTransport,
        [this] { return downloads.requireAccount(); } };
    // Packages by their digest, which is also their revision key. It holds the first revisions and
    // the planned ones, so a head can be turned back into its photos whichever way a move ended.
    std::map<QString, QByteArray> packagesByKey;
    // Also the number of moves committed before this round. The wait for the server and the final
    // count rely on each earlier round having committed exactly one.
    int round = 0;
    ViewerCloudProject source;
    ViewerCloudProject target;

    // Two seconds keep the stalled cases short: a call and its resend take about four, well inside
    // the 30 seconds given to the whole move.
    MoveMachine() { moveTransport.setCommitTimeout(std::chrono::milliseconds(2000)); }

    // Two new projects for the next interruption: photos A, B, C in the source, D in the target.
    void startRound(int number)
    {
        round = number;
        // Gives each round its own projects, such as "izvor-3" and "cilj-3", so heads left by
        // earlier rounds don't matter.
        const QByteArray suffix = '-' + QByteArray::number(number);
        source = create(QStringLiteral("izvor") + QString::fromUtf8(suffix),
            packageHolding({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") },
                "izvor" + suffix));
        target = create(QStringLiteral("cilj") + QString::fromUtf8(suffix),
            packageHolding({ QStringLiteral("D") }, "cilj" + suffix));
    }

    ViewerCloudCaptureMoveRevision revisionOf(const QByteArray &bytes, const QString &name)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // Remembered before the move is sent, because the digest may become a head even if the
        // client never hears of it.
        packagesByKey[sha256Hex(bytes)] = bytes;
        return { path, bytes.size(), sha256Hex(bytes), Instant{ 1765800000000000, true } };
    }

    // The first revision of a project, published the ordinary way.
    ViewerCloudProject create(const QString &projectId, const QByteArray &bytes)
    {
        packagesByKey[sha256Hex(bytes)] = bytes;
        // The test server and the program use different JSON types, so the row passes from one to
        // the other as text.
        const ViewerCloudBackup row = ViewerCloudBackup::fromJson(
            parseJson(
                QByteArray::fromStdString(publishFirstRevision(*this, projectId, bytes).dump())),
            userId);
        return ViewerCloudProject{ projectId, row.projectName, row, { row }, std::nullopt };
    }

    // A and B leave the source, which keeps C, and join D in the target. File names and contents
    // depend on the round alone, so calling it again with another request id plans the same
    // packages.
    ViewerCloudCaptureMoveRequest move(const QString &requestId)
    {
        const QByteArray sourceName = source.projectId.toUtf8() + "-po";
        const QByteArray targetName = target.projectId.toUtf8() + "-po";
        return { QStringList{ QStringLiteral("B"), QStringLiteral("A") }, requestId, source,
            revisionOf(
                packageHolding({ QStringLiteral("C") }, sourceName), QString::fromUtf8(sourceName)),
            target, target.projectId, target.projectName,
            revisionOf(
                packageHolding(
                    { QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("B") }, targetName),
                QString::fromUtf8(targetName)) };
    }

    // Uses the heads as they were when the round started, since `source` and `target` are not
    // updated after a move. Reconciling compares them and the planned digests with the current
    // heads.
    ViewerPendingCaptureMove pendingOf(const ViewerCloudCaptureMoveRequest &request) const
    {
        return { request.requestId, userId, source.projectId, target.projectId,
            source.latestBackup.revisionKey, target.latestBackup.revisionKey,
            request.sourceRevision.sha256, request.targetRevision.sha256, 1 };
    }

    // Asks the database directly, so it shows what was committed without trusting the publisher,
    // and it works while signed out.
    QHash<QString, QString> heads() const
    {
        QHash<QString, QString> keys;
        for (const auto &row :
            server.sql("SELECT project_id, revision_key FROM public.korvane_project_heads "
                       "WHERE project_id IN ($1, $2)",
                { source.projectId.toStdString(), target.projectId.toStdString() })) {
            keys.insert(QString::fromStdString(*row[0]), QString::fromStdString(*row[1]));
        }
        return keys;
    }

    // How many head packages hold each photo, with its bytes' digest.
    std::map<QByteArray, int> photoPlaces() const
    {
        std::map<QByteArray, int> places;
        // Iterating over a QHash gives its values, here the revision keys and not the project ids.
        for (const QString &key : heads()) {
            for (const QByteArray &line : packagesByKey.at(key).split('\n')) {
                // Skips the heading and the empty piece that splitting leaves after the last line
                // break.
                if (line.contains(':')) {
                    // Counts whole lines, so a photo whose digest changed would be an entry of its
                    // own. A photo copied to the target but left in the source would count 2.
                    ++places[line];
                }
            }
        }
        return places;
    }

    int committedMoves() const
    {
        // Counts the requests of all rounds on this server, not only the current one.
        return std::stoi(
            *server.sql("SELECT count(*) FROM public.korvane_capture_move_requests")[0][0]);
    }

    // Waits until the server has committed the move of this round.
    void awaitServerCommit() const
    {
        QDeadlineTimer limit(10000);
        // In round n the server starts with n committed moves, so it is done at n + 1. Events are
        // processed meanwhile because the client's request needs them to go out. When the 10
        // seconds are over it returns without an error and leaves the verdict to the checks that
        // follow.
        while (committedMoves() <= round && !limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

QString endingOf(QFuture<ViewerCloudCaptureMoveResult> future)
{
    try {
        // A move that fails with a Failure ends here as its message; other exceptions fail the
        // test.
        awaitLong(future, 30000);
        return QStringLiteral("committed");
    } catch (const Failure &failure) {
        return failure.message();
    }
}

const QString kUncertain = QStringLiteral("Strežnik še ni potrdil rezultata premika.");

TEST(CaptureMoveFaultsEndToEnd, EveryInterruptionLeavesBothHeadsTogether)
{
    struct Interruption
    {
        const char *name;
        // A rule without "uses" also hits the resend, which is what makes a case happen twice.
        // With one use the resend gets through, and the move ends as committed.
        TestJson rule; // a hook on the commit call, or null
        bool stopBeforeCommit;
        bool signOutWhileSent;
        QString ending;
    };
    const Interruption interruptions[] = {
        { "the commit stalled past the time-out, twice", { { "action", "stall" } }, false, false,
            kUncertain },
        { "the reply stalled after the commit, twice", { { "action", "stallAfter" } }, false, false,
            kUncertain },
        { "the connection dropped before the commit, once", { { "action", "drop" }, { "uses", 1 } },
            false, false, QStringLiteral("committed") },
        { "the connection dropped before the commit, twice", { { "action", "drop" } }, false, false,
            kUncertain },
        { "the connection dropped after the commit, once",
            { { "action", "dropAfter" }, { "uses", 1 } }, false, false,
            QStringLiteral("committed") },
        { "the connection dropped after the commit, twice", { { "action", "dropAfter" } }, false,
            false, kUncertain },
        { "the program stopped between the last upload and the commit", nullptr, true, false,
            QStringLiteral("the program stopped") },
        { "signed out while the commit's reply was on its way", { { "action", "stallAfter" } },
            false, true, kUncertain },
    };
    // Shared by all rounds, so the projects and the count of committed moves grow from one
    // interruption to the next.
    MoveMachine machine;
    for (const Interruption &interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        // The distance from the start of the array is the index of the case, from 0.
        machine.startRound(int(&interruption - interruptions));
        const QHash<QString, QString> before = machine.heads();
        if (!interruption.rule.is_null()) {
            // A copy, as the table is const. Limiting the rule to this one call lets the uploads
            // before it pass undisturbed.
            TestJson rule = interruption.rule;
            rule["family"] = "rpc";
            rule["name"] = "publish_korvane_viewer_capture_move";
            machine.server.hook("POST", QStringLiteral("rules"), rule);
        }
        machine.moveTransport.stopBeforeCommit = interruption.stopBeforeCommit;
        const ViewerCloudCaptureMoveRequest request =
            machine.move(roundRequest('0', machine.round));
        // Not awaited yet, so that the account can sign out while the commit is on its way.
        QFuture<ViewerCloudCaptureMoveResult> published =
            machine.publisher.publishCaptureMove(request);
        if (interruption.signOutWhileSent) {
            // The order matters: the server must have committed, then the account signs out, and
            // only then is the held reply let go. If the reply came first, the move could simply
            // end as committed.
            machine.awaitServerCommit();
            awaitLong(machine.service->signOut());
            machine.server.hook("POST", QStringLiteral("release"), TestJson{ { "id", 0 } });
        }
        EXPECT_EQ(endingOf(published), interruption.ending);

        // Both heads before, or both after; the pending move says which.
        machine.server.hook("DELETE", QStringLiteral("rules"));
        const QHash<QString, QString> now = machine.heads();
        // The revision key of a committed package is its digest, so the heads after the move are
        // known before it is sent.
        const QHash<QString, QString> after{ { machine.source.projectId,
                                                 request.sourceRevision.sha256 },
            { machine.target.projectId, request.targetRevision.sha256 } };
        // Compares both projects at once: if only one head had moved, neither comparison would
        // hold. It stops the test, since the checks below need one of the two states.
        ASSERT_TRUE(now == before || now == after);
        EXPECT_EQ(machine.pendingOf(request).reconcile(machine.userId, now, {}),
            now == after ? ViewerCaptureMoveOutcome::committed : ViewerCaptureMoveOutcome::pending);
        for (const auto &[photo, places] : machine.photoPlaces()) {
            EXPECT_EQ(places, 1) << photo.toStdString();
        }

        // A retry commits the move once: the same request when it was sent, else a new one.
        if (interruption.signOutWhileSent) {
            // The retry needs an account again, and it has to be the same one, because the
            // packages and heads belong to it.
            await(machine.service->signIn(kEmail, kPassword));
        }
        machine.moveTransport.stopBeforeCommit = false;
        ViewerCloudCaptureMoveRequest retry = request;
        // The first character '0' repeats the id already sent, so a server that has committed it
        // can recognise it. After a stop before the commit no id has reached the server, and '1'
        // makes a new one.
        retry.requestId = roundRequest(interruption.stopBeforeCommit ? '1' : '0', machine.round);
        const ViewerCloudCaptureMoveResult result =
            awaitLong(machine.publisher.publishCaptureMove(retry), 30000);
        EXPECT_EQ(machine.heads(), after);
        // One more than before the round, also where the first call had committed already: the
        // repeated id adds no second move.
        EXPECT_EQ(machine.committedMoves(), machine.round + 1);
        // Resending the committed request gives the same rows.
        EXPECT_EQ(awaitLong(machine.publisher.publishCaptureMove(retry), 30000), result);
        // Still asks with the first request's pending move. It comes out as committed even if the
        // retry had a new id, because the heads carry the planned digests.
        EXPECT_EQ(machine.pendingOf(request).reconcile(machine.userId, machine.heads(), {}),
            ViewerCaptureMoveOutcome::committed);
    }
}

TEST(CaptureMoveFaultsEndToEnd, TheCloudPublisherCachesBothCommittedPackages)
{
    MoveMachine machine;
    machine.startRound(0);
    ViewerCloudRevisionPublish revisions{ machine.downloads, nullptr,
        [] { return QtFuture::makeReadyFuture(QStringLiteral("viewer-windows")); } };
    // Built on the machine's downloads and not on the transport that can stop, so the move runs
    // the way the cloud publisher sends it.
    ViewerCloudCachingCaptureMovePublisher cloud{ machine.downloads, revisions };
    const ViewerCloudCaptureMoveRequest request = machine.move(roundRequest('0', 0));
    const ViewerCloudCaptureMoveResult result = awaitLong(cloud.publishCaptureMove(request), 30000);
    for (const ViewerCloudBackup &row : { result.sourceRevision, result.targetRevision }) {
        // Checks the file in the account's cache folder against the length and digest of the
        // committed row, so a missing or cut-off file fails.
        EXPECT_TRUE(ViewerCloudRevisionDownload::isVerifiedPathNow(
            QDir(machine.accountFolder()).filePath(row.sha256 + QStringLiteral(".korvane")),
            row.byteLength, row.sha256));
    }
    // The same move planned from the heads before it is refused: both heads moved on.
    EXPECT_EQ(endingOf(cloud.publishCaptureMove(machine.move(roundRequest('1', 0)))),
        viewerCloudCaptureMoveConflictText(ViewerCloudCaptureMoveConflictSide::projects));
}

} // namespace
} // namespace korvane::viewer_capture_move_fault_end_to_end_test
