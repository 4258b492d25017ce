// Publishing a photo move against an in-process transport: how each ending of the commit is
// read, the one resend, the account checks around the commit and objects that already exist.
#include "../cloud/cloud_await.h"
#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/backend_client_failures.h"
#include "cloud/cloud_future.h"
#include "transfer/viewer_atomic_capture_move_publisher.h"
#include "transfer/viewer_capture_move_exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::viewer_atomic_capture_move_publisher_test {
namespace {

using korvane::testing::await;

// Signed in at the start of each bench. It is also the owner in the heads, the storage paths and
// the committed rows, so the account and the data agree until a test changes the account.
const QString kOwner = QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b");
const QString kOtherOwner = QStringLiteral("7a1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b");
// Lower case with a 4 at index 14. The request rules refuse capitals, and refuse a 6 at that
// place, so a replacement needs the same form.
const QString kRequestId = QStringLiteral("0f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f");

using CommitAnswer = std::function<QFuture<Json>(const Json &parameters)>;

// The revision rows the server would commit for the sides that were sent.
Json committedRow(const Json &side)
{
    // The reply row is the sent side turned around: the expected key is a condition of the commit
    // and no part of a row, so it is dropped, and the fields a server would fill in are added. The
    // id is drawn anew on each call, so two replies to the same parameters are not equal.
    Json row = side;
    row.erase("expected_revision_key");
    row["id"] = jsonString(QUuid::createUuid().toString(QUuid::WithoutBraces));
    row["user_id"] = jsonString(kOwner);
    row["created_at"] = "2026-12-15T10:00:01.000Z";
    return row;
}

// Takes the request id and both sides from what was sent, which makes the reply valid for that
// very call. Tests of bad replies start here and spoil one field, so a refusal can be traced to
// that field.
Json committedReply(const Json &parameters)
{
    return Json{ { "request_id", parameters.at("p_request_id") },
        { "source_revision", committedRow(parameters.at("p_source")) },
        { "target_revision", committedRow(parameters.at("p_target")) } };
}

// The reply is built when the commit arrives, because it depends on parameters that are not known
// while the answers are scripted.
CommitAnswer commits()
{
    return [](const Json &parameters) {
        return QtFuture::makeReadyFuture(committedReply(parameters));
    };
}

CommitAnswer refuses(const char *code, const char *message)
{
    // Copied into strings that the answer owns, as it runs long after this function has returned.
    const QString codeText = QString::fromUtf8(code);
    const QString messageText = QString::fromUtf8(message);
    return [codeText, messageText](const Json &) {
        // Only the code "503" is given the status 503. Other codes arrive with 409, so "42501" and
        // "40001" differ for the publisher in code and message, not in status.
        return failedFuture<Json>(
            BackendRestFailure(codeText == u"503" ? 503 : 409, codeText, messageText, {}));
    };
}

// The failure arrives through the returned future and is not thrown by the call itself. The
// exception pointer keeps its real type, by which a time-out can be told from a dropped
// connection.
CommitAnswer throws(std::exception_ptr failure)
{
    return [failure](const Json &) { return failedFuture<Json>(failure); };
}

// Storage in memory, the account and its changes, and commit answers given in turn.
class FakeMoveTransport : public ViewerCloudCaptureMoveTransport
{
public:
    // Empty means signed out. Both account() and the bench's account callback read it, so one
    // change reaches the publisher by either way.
    std::optional<ViewerCloudAccount> current =
        ViewerCloudAccount{ kOwner, QStringLiteral("ana@example.com") };
    std::map<QString, QByteArray> objects;
    // Used up from the front, one for each commit call. A call more than was scripted fails with
    // "no answer scripted" instead of repeating the last answer.
    std::deque<CommitAnswer> answers;
    // Holds the parameters of each commit call, failed ones included, so its size is the number of
    // sends.
    std::vector<Json> sent;
    // Runs after each newly stored object with the count of objects held, seeded ones included.
    // The default does nothing, which lets the upload call it without a check.
    std::function<void(int storedCount)> afterStore = [](int) {};
    QString failingPathPart; // an upload to a path holding it fails
    // Listeners registered and not yet removed. Tests expect 0 after a publish, as proof that the
    // publisher took its listener off again.
    int listening = 0;

    void switchTo(std::optional<ViewerCloudAccount> account)
    {
        // Set before the listeners run, so one that asks for account() during the call already
        // gets the new account.
        current = std::move(account);
        for (const auto &[id, listener] : m_listeners) {
            listener(current);
        }
    }

    std::optional<ViewerCloudAccount> account() const override { return current; }
    std::function<void()> listenToAccount(AccountListener listener) override
    {
        const int id = m_nextListener++;
        m_listeners[id] = std::move(listener);
        ++listening;
        // Calling the returned function twice is harmless to the count: the second erase removes
        // nothing, so `listening` goes down once. It refers to this transport, which must outlive
        // it.
        return [this, id] {
            if (m_listeners.erase(id) > 0) {
                --listening;
            }
        };
    }
    QFuture<bool> createImmutableObject(
        const QString &, const QString &filePath, const QString &storagePath) override
    {
        // The check for an empty part is needed because each string contains the empty one, and
        // without it all uploads would fail by default.
        if (!failingPathPart.isEmpty() && storagePath.contains(failingPathPart)) {
            return failedFuture<bool>(
                BackendObjectFailure(500, QStringLiteral("storage is down"), {}));
        }
        // An occupied path gives false, not a failure, and its bytes stay as they are. It is then
        // up to the publisher to find out whether they are the bytes it wanted to store.
        if (objects.count(storagePath) > 0) {
            return QtFuture::makeReadyFuture(false);
        }
        QFile file(filePath);
        file.open(QIODevice::ReadOnly);
        objects[storagePath] = file.readAll();
        // Runs once the object is stored but before its future is returned, so a test can change
        // the account before the publisher learns that the upload is done.
        afterStore(int(objects.size()));
        return QtFuture::makeReadyFuture(true);
    }
    QFuture<QByteArray> downloadObject(const QString &storagePath, qint64 limit) override
    {
        const QByteArray &bytes = objects.at(storagePath);
        // A package of exactly `limit` bytes still passes. The path must exist: `at` throws
        // straight out of the call for an unknown one.
        if (bytes.size() > limit) {
            return failedFuture<QByteArray>(
                FormatException(QStringLiteral("Cloud package exceeds its byte limit.")));
        }
        return QtFuture::makeReadyFuture(bytes);
    }
    QFuture<Json> commitCaptureMove(const Json &parameters) override
    {
        // Recorded before an answer is chosen, so a call without a scripted answer counts as sent
        // too.
        sent.push_back(parameters);
        if (answers.empty()) {
            return failedFuture<Json>(std::runtime_error("no answer scripted"));
        }
        // Copied out before the pop, which destroys the queue's own copy, and removed before it
        // runs, so a resend meets the next answer.
        CommitAnswer answer = answers.front();
        answers.pop_front();
        return answer(parameters);
    }

private:
    std::map<int, AccountListener> m_listeners;
    int m_nextListener = 0;
};

// The revision key is the digest of the seed, and the same digest names the stored object:
// owner/project/digest.korvane.
ViewerCloudBackup latestRevision(
    const QString &projectId, const QString &name, const QByteArray &seed)
{
    ViewerCloudBackup backup;
    backup.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    backup.userId = kOwner;
    backup.projectId = projectId;
    backup.projectName = name;
    backup.sha256 = sha256Hex(seed);
    backup.revisionKey = backup.sha256;
    backup.byteLength = seed.size();
    backup.storagePath =
        kOwner + u'/' + projectId + u'/' + backup.sha256 + QStringLiteral(".korvane");
    return backup;
}

ViewerCloudProject projectOf(const QString &projectId, const QString &name)
{
    // The head is the digest of a text such as "izvor-head", which differs from the digest of both
    // prepared packages. A package equal to its project's head would be refused before anything is
    // stored.
    const ViewerCloudBackup latest = latestRevision(projectId, name, projectId.toUtf8() + "-head");
    return ViewerCloudProject{ projectId, name, latest, { latest }, std::nullopt };
}

// Each bench has its own storage, account and answers, so cases can't affect each other. The
// publisher is declared after the transport it refers to and is therefore destroyed before it.
struct PublishBench
{
    QTemporaryDir folder;
    FakeMoveTransport transport;
    ViewerAtomicCaptureMovePublisher publisher{ transport,
        [this] {
            // Signing out makes this callback throw, and its text is the ending expected when the
            // account is gone before the commit.
            if (!transport.current) {
                throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
            }
            return *transport.current;
        } };

    // The length and digest are taken from the bytes in memory. The file is flushed and closed
    // when the function returns, so the publisher later reads it whole.
    ViewerCloudCaptureMoveRevision packageOf(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return { path, bytes.size(), sha256Hex(bytes), Instant{ 1765800000000000, true } };
    }

    ViewerCloudCaptureMoveRequest request()
    {
        // Deliberately untidy: the photo ids are out of order and the target name has blanks
        // around it, so the commit shows whether the publisher sorts and trims.
        return { QStringList{ QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B") },
            kRequestId, projectOf(QStringLiteral("izvor"), QStringLiteral("Izvor")),
            packageOf(QStringLiteral("s"), "izvorni paket"),
            projectOf(QStringLiteral("cilj"), QStringLiteral("Cilj")), QStringLiteral("cilj"),
            QStringLiteral("  Cilj "), packageOf(QStringLiteral("t"), "ciljni paket") };
    }

    QFuture<ViewerCloudCaptureMoveResult> publish(const ViewerCloudCaptureMoveRequest &move)
    {
        return publisher.publishCaptureMove(move);
    }
};

// The message of what `future` failed with, or "committed".
template <typename T>
QString endingOf(QFuture<T> future)
{
    // Waiting hands on the failure stored in the future. Only a Failure becomes text here; another
    // exception leaves the function and fails the test.
    try {
        await(future);
        return QStringLiteral("committed");
    } catch (const Failure &failure) {
        return failure.message();
    }
}

// Expected when a commit call went out and nothing received proves how it ended. It must differ
// from a refusal, after which the caller knows that nothing moved.
const QString kUncertain = QStringLiteral("Strežnik še ni potrdil rezultata premika.");
const QString kCommitted = QStringLiteral("committed");

// Each case scripts the answers and then checks the ending, the number of sends and what a resend
// carried.
TEST(AtomicCaptureMovePublisher, EachEndingOfTheCommit)
{
    const auto conflictText = [](ViewerCloudCaptureMoveConflictSide side) {
        return viewerCloudCaptureMoveConflictText(side);
    };
    struct Case
    {
        const char *name;
        std::vector<CommitAnswer> answers;
        QString ending;
        size_t sends;
    };
    // A 503, a time-out or a dropped connection is followed by one resend. A conflict on the first
    // call is certain and names its side, but after a resend the same conflict is uncertain: the
    // first call may have committed and moved the heads itself. A 40001 counts as a conflict only
    // with a known message; otherwise the server's text is passed on.
    const Case cases[] = {
        { "a transient 503, then the commit", { refuses("503", "busy"), commits() }, kCommitted,
            2 },
        { "a transient 503, then a conflict",
            { refuses("503", "busy"),
                refuses("40001", "korvane_capture_move_head_conflict:target") },
            kUncertain, 2 },
        { "a dropped socket twice",
            { throws(std::make_exception_ptr(
                  NetworkFailure(NetworkFailureKind::connection, QStringLiteral("x")))),
                throws(std::make_exception_ptr(
                    NetworkFailure(NetworkFailureKind::connection, QStringLiteral("x")))) },
            kUncertain, 2 },
        { "a time-out, then the commit",
            { throws(std::make_exception_ptr(TimeoutFailure())), commits() }, kCommitted, 2 },
        { "the target's head moved",
            { refuses("40001", "korvane_capture_move_head_conflict:target") },
            conflictText(ViewerCloudCaptureMoveConflictSide::target), 1 },
        { "the source's head moved",
            { refuses("PT409", "korvane_capture_move_head_conflict:source") },
            conflictText(ViewerCloudCaptureMoveConflictSide::source), 1 },
        { "both heads moved", { refuses("40001", "korvane_review_move_head_mismatch") },
            conflictText(ViewerCloudCaptureMoveConflictSide::projects), 1 },
        { "40001 with another message", { refuses("40001", "serialization failure") },
            QStringLiteral("serialization failure"), 1 },
        { "a refusal that is not transient", { refuses("42501", "forbidden") },
            QStringLiteral("forbidden"), 1 },
        { "the sign-in was not confirmed",
            { throws(std::make_exception_ptr(ViewerCloudCaptureMoveNotDispatchedException())) },
            QStringLiteral("Dostopa ni bilo mogoče preveriti. Premik še ni bil poslan."), 1 },
        { "the reply names another request", { [](const Json &parameters) {
             // The id differs from the sent one in its first character alone, and the rest of the
             // reply is valid. An answer did arrive, so there is no resend, yet it proves nothing
             // about this move.
             Json reply = committedReply(parameters);
             reply["request_id"] = "1f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f";
             return QtFuture::makeReadyFuture(reply);
         } },
            kUncertain, 1 },
        { "a row of another project name", { [](const Json &parameters) {
             Json reply = committedReply(parameters);
             // The sent name is "Cilj" after trimming, so a row with another name can't be the
             // committed target.
             reply["target_revision"]["project_name"] = "Drugo";
             return QtFuture::makeReadyFuture(reply);
         } },
            kUncertain, 1 },
        { "a row that is no object", { [](const Json &parameters) {
             Json reply = committedReply(parameters);
             // A text where an object belongs must end as an uncertain result too, not as a JSON
             // type error that escapes to the caller.
             reply["source_revision"] = "vrstica";
             return QtFuture::makeReadyFuture(reply);
         } },
            kUncertain, 1 },
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        PublishBench bench;
        bench.transport.answers.assign(one.answers.begin(), one.answers.end());
        EXPECT_EQ(endingOf(bench.publish(bench.request())), one.ending);
        // Stops the test on a wrong count, as front() and back() below need at least one call.
        // With one send they are the same element, so the comparison matters in the cases with
        // two.
        ASSERT_EQ(bench.transport.sent.size(), one.sends);
        // A resend carries exactly what the first call carried.
        EXPECT_EQ(bench.transport.sent.front(), bench.transport.sent.back());
        EXPECT_EQ(bench.transport.listening, 0);
    }
}

TEST(AtomicCaptureMovePublisher, TheCommitCarriesBothSidesAndSortedPhotos)
{
    PublishBench bench;
    bench.transport.answers = { commits() };
    ViewerCloudCaptureMoveRequest move = bench.request();
    // Read before publishing: this key must reach the server unchanged, because the server
    // compares it with the current head.
    const QString sourceHead = move.source.latestBackup.revisionKey;
    move.target.reset(); // a project the move creates
    const ViewerCloudCaptureMoveResult result = await(bench.publish(move));
    const Json &sent = bench.transport.sent.at(0);
    // Order by character code, not by language: "B" (66) comes before "a" (97) and "b" (98).
    EXPECT_EQ(sent.at("p_capture_ids"), (Json{ "B", "a", "b" }));
    EXPECT_EQ(sent.at("p_target").at("project_name"), "Cilj");
    // Null stands for a project without a head. The key is still present in the parameters, since
    // `at` would throw if it were left out.
    EXPECT_TRUE(sent.at("p_target").at("expected_revision_key").is_null());
    EXPECT_EQ(qStringFromJson(sent.at("p_source").at("expected_revision_key")), sourceHead);
    // The name of the stored object follows from the digest of the package, not from the head or
    // the request id.
    EXPECT_EQ(result.targetRevision.storagePath,
        kOwner + QStringLiteral("/cilj/") + move.targetRevision.sha256
            + QStringLiteral(".korvane"));
    EXPECT_EQ(bench.transport.objects.size(), 2u);
}

TEST(AtomicCaptureMovePublisher, StoredObjectsAreNeverReplaced)
{
    PublishBench bench;
    ViewerCloudCaptureMoveRequest move = bench.request();
    const QString targetPath =
        kOwner + QStringLiteral("/cilj/") + move.targetRevision.sha256 + QStringLiteral(".korvane");
    // The same bytes from an earlier attempt are taken as they are.
    bench.transport.objects[targetPath] = "ciljni paket";
    // Only the source's package is new here. The upload of the target's answers false, and the
    // move goes on because the stored bytes are equal.
    bench.transport.answers = { commits() };
    EXPECT_EQ(endingOf(bench.publish(move)), kCommitted);

    PublishBench other;
    // Same path and same length, 12 bytes, with one different character, so comparing lengths
    // would not be enough.
    other.transport.objects[targetPath] = "ciljni pakeX";
    EXPECT_EQ(endingOf(other.publish(other.request())),
        QStringLiteral("Obstoječi nespremenljivi objekt ima drugačne podatke."));
    EXPECT_TRUE(other.transport.sent.empty());
    // The refusal leaves the object that was found there untouched.
    EXPECT_EQ(other.transport.objects.at(targetPath), "ciljni pakeX");
}

TEST(AtomicCaptureMovePublisher, AFailedUploadLetsTheOtherFinishAndCommitsNothing)
{
    PublishBench bench;
    // The slashes tie the match to the project's folder in the path, so only the source's upload
    // fails.
    bench.transport.failingPathPart = QStringLiteral("/izvor/");
    // An answer is ready although none should be used: the empty `sent` below then shows that the
    // publisher held the commit back.
    bench.transport.answers = { commits() };
    EXPECT_EQ(endingOf(bench.publish(bench.request())), QStringLiteral("storage is down"));
    EXPECT_EQ(bench.transport.objects.size(), 1u); // the target's package, kept for a retry
    EXPECT_TRUE(bench.transport.sent.empty());
}

TEST(AtomicCaptureMovePublisher, APackageChangedAfterItsPreparationIsRefused)
{
    PublishBench bench;
    ViewerCloudCaptureMoveRequest move = bench.request();
    // Rewrites the file behind the request, which still holds the old length and digest: 13 bytes
    // for "izvorni paket" against 14 now.
    QFile file(move.sourceRevision.packageFile);
    file.open(QIODevice::WriteOnly);
    file.write("drugacen paket");
    // Closed explicitly, as buffered bytes might otherwise not be on disk when the publisher reads
    // the file.
    file.close();
    EXPECT_EQ(
        endingOf(bench.publish(move)), QStringLiteral("Pripravljeni paket premika ni veljaven."));
    // The target's package was still valid, but it is not stored either: both packages are checked
    // before the first upload.
    EXPECT_TRUE(bench.transport.objects.empty());
}

TEST(AtomicCaptureMovePublisher, AccountChangesBeforeAndAfterTheCommitWasSent)
{
    // Signed out once both packages are stored: the move is never sent.
    PublishBench signedOut;
    signedOut.transport.afterStore = [&](int stored) {
        // Two objects mean that both uploads are in storage and the commit is the next step, which
        // is the last moment at which the move can be stopped with a known result.
        if (stored == 2) {
            signedOut.transport.switchTo(std::nullopt);
        }
    };
    signedOut.transport.answers = { commits() };
    EXPECT_EQ(endingOf(signedOut.publish(signedOut.request())),
        QStringLiteral("Prijava v Korvane račun je potrebna."));
    EXPECT_TRUE(signedOut.transport.sent.empty());

    // Another account signs in while the commit runs: its outcome is not known.
    PublishBench switched;
    switched.transport.answers = { [&](const Json &parameters) {
        // The switch happens inside the commit call, and the reply that follows is valid for the
        // first account. It still isn't accepted, because the signed-in account is no longer the
        // one that sent the move.
        switched.transport.switchTo(
            ViewerCloudAccount{ kOtherOwner, QStringLiteral("bo@example.com") });
        return QtFuture::makeReadyFuture(committedReply(parameters));
    } };
    EXPECT_EQ(endingOf(switched.publish(switched.request())), kUncertain);
    // The listener is removed on this path as well, even though the account changed while it was
    // in use.
    EXPECT_EQ(switched.transport.listening, 0);
}

} // namespace
} // namespace korvane::viewer_atomic_capture_move_publisher_test
