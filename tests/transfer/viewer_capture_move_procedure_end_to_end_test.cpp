// The server's move commit through the gateway: both heads move in one transaction or
// neither does, refusals name the side whose head moved, and a request id keeps its reply.
#include "base/sha256.h"
#include "capture_move_seeding.h"

#include <gtest/gtest.h>

namespace korvane::viewer_capture_move_procedure_end_to_end_test {
namespace {

using namespace korvane::testing;

// Ends in `f`, while the refusals test builds its ids from the same 35 characters and a last digit
// from 0 to 3, so this id is still unused there when the unstored package is tried.
const QByteArray kRequestId = "0f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f";

// Builds the move request by hand and sends it straight to the gateway, so the tests see the
// procedure's own status, code and message. A test stores both packages with storedSide(), passes
// the two sides to move(), and then reads the outcome from the reply and from heads().
struct ProcedureMachine : TransferMachine
{
    // Stores `bytes` as the one-object package of a revision of `projectId`; gives its side.
    TestJson storedSide(
        const QString &projectId, const QByteArray &bytes, const TestJson &expected) const
    {
        // One hash serves as revision key, as `sha256` and as file name in the storage path. A
        // test that changes one of them has to change all three to keep the side consistent.
        const QString sha = sha256Hex(bytes);
        const QString path = userId + u'/' + projectId + u'/' + sha + QStringLiteral(".korvane");
        // The object has to be stored before the move is sent, because a side whose package is not
        // in storage is refused with 22023.
        storeObject(path, bytes);
        // `expected` is the head the caller believes the project to have: a revision key, or null
        // for a project that should not have a head yet.
        return TestJson{ { "project_id", projectId.toStdString() }, { "project_name", "Projekt" },
            { "storage_path", path.toStdString() }, { "revision_key", sha.toStdString() },
            { "byte_length", bytes.size() }, { "sha256", sha.toStdString() },
            { "project_updated_at", "2026-12-15T10:00:00.000Z" },
            { "expected_revision_key", expected } };
    }

    // The first revision of a project, published the ordinary way; gives its key.
    std::string create(const QString &projectId, const QByteArray &bytes) const
    {
        return publishFirstRevision(*this, projectId, bytes)["revision_key"];
    }

    // Hands back the reply whatever its status, so a test can look at a refusal as well as a
    // success. The capture ids are part of what a request id stands for: sending the same sides
    // with other ids counts as another move.
    TestHttpReply move(const QByteArray &requestId, const TestJson &source, const TestJson &target,
        const TestJson &captureIds = TestJson{ "a", "b" }) const
    {
        const TestJson body{ { "p_request_id", requestId.toStdString() }, { "p_source", source },
            { "p_target", target }, { "p_capture_ids", captureIds } };
        return server.send("POST",
            QStringLiteral("/rest/v1/rpc/publish_korvane_viewer_capture_move"),
            QByteArray::fromStdString(body.dump()), bearer);
    }

    // Reads the table directly and without a filter, so comparing the whole map also catches a
    // head that should not be there.
    std::map<std::string, std::string> heads() const
    {
        std::map<std::string, std::string> keys;
        for (const auto &row :
            server.sql("SELECT project_id, revision_key FROM public.korvane_project_heads")) {
            keys[*row[0]] = *row[1];
        }
        return keys;
    }
};

// Commits one move, then sends its request id twice more: once with the same body and once with a
// different one.
TEST(CaptureMoveProcedureEndToEnd, BothHeadsMoveAndAResendGetsTheKeptReply)
{
    ProcedureMachine machine;
    const std::string sourceHead = machine.create(QStringLiteral("izvor"), "izvor-1");
    const std::string targetHead = machine.create(QStringLiteral("cilj"), "cilj-1");
    const TestJson source = machine.storedSide(QStringLiteral("izvor"), "izvor-2", sourceHead);
    const TestJson target = machine.storedSide(QStringLiteral("cilj"), "cilj-2", targetHead);

    const TestHttpReply first = machine.move(kRequestId, source, target);
    // Stops here on a refusal and prints its body, since the checks below need the fields of a
    // successful reply.
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const TestJson reply = first.json();
    EXPECT_EQ(reply["request_id"], kRequestId.toStdString());
    EXPECT_EQ(reply["source_revision"]["revision_key"], source["revision_key"]);
    EXPECT_EQ(reply["target_revision"]["storage_path"], target["storage_path"]);
    EXPECT_EQ(machine.heads(),
        (std::map<std::string, std::string>{
            { "izvor", source["revision_key"] }, { "cilj", target["revision_key"] } }));

    // By now both heads have moved past the keys this body expects. Running the move again would
    // end in a head conflict, so a 200 with an equal body can only be the reply kept from the
    // first time.
    const TestHttpReply again = machine.move(kRequestId, source, target);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json(), reply);
    // Another move under the used id is refused, whatever it would change.
    const TestHttpReply reused = machine.move(kRequestId, source, target, TestJson{ "a" });
    // 22023 is PostgreSQL's code for an invalid parameter value. It sets a misused id apart from a
    // head conflict, which comes back as 409 with 40001.
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["code"], "22023");
    // Two first revisions plus one new revision per side make 4. The resend and the refused
    // request added no row.
    EXPECT_EQ(machine.server.sql("SELECT count(*) FROM public.korvane_project_backups")[0][0], "4");
}

// Runs conflicting expectations against the same two projects and checks after each one that
// neither head has moved, then tries a package that is not in storage.
TEST(CaptureMoveProcedureEndToEnd, AMovedHeadRefusesTheWholeMove)
{
    ProcedureMachine machine;
    const std::string sourceHead = machine.create(QStringLiteral("izvor"), "izvor-1");
    const std::string targetHead = machine.create(QStringLiteral("cilj"), "cilj-1");
    // Has the length and letters of a SHA-256 key but matches neither head.
    const std::string stale(64, 'a');
    // `expectedTarget` is JSON rather than a string because one case has to send null.
    struct Refusal
    {
        const char *name;
        std::string expectedSource;
        TestJson expectedTarget;
        const char *message;
    };
    // With one stale side the message ends in that side's name. With both stale it is a different
    // message that names neither, so a caller cannot rely on the suffix being present.
    const Refusal refusals[] = {
        { "source moved", stale, targetHead, "korvane_capture_move_head_conflict:source" },
        { "target moved", sourceHead, stale, "korvane_capture_move_head_conflict:target" },
        { "target exists but a new one was expected", sourceHead, nullptr,
            "korvane_capture_move_head_conflict:target" },
        { "both moved", stale, stale, "korvane_review_move_head_mismatch" },
    };
    int attempt = 0;
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Completes the last group of the id with 0, 1, 2 or 3. A fresh id for each case keeps an
        // earlier attempt from influencing the answer.
        const QByteArray id =
            QByteArray("0f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6") + QByteArray::number(attempt++);
        const TestHttpReply reply = machine.move(id,
            machine.storedSide(QStringLiteral("izvor"), "izvor-2", refusal.expectedSource),
            machine.storedSide(QStringLiteral("cilj"), "cilj-2", refusal.expectedTarget));
        EXPECT_EQ(reply.status, 409);
        EXPECT_EQ(reply.json()["code"], "40001");
        EXPECT_EQ(reply.json()["message"], refusal.message);
        // Compared inside the loop, so a case that moved only the side with the correct
        // expectation would be caught at once and under its own name.
        EXPECT_EQ(machine.heads(),
            (std::map<std::string, std::string>{
                { "izvor", sourceHead }, { "cilj", targetHead } }));
    }
    // A package that was never stored refuses the move before any head is looked at.
    TestJson missing = machine.storedSide(QStringLiteral("cilj"), "cilj-3", targetHead);
    // The hash of bytes that are not stored anywhere. Key, hash and path are replaced together,
    // which leaves the absent object as the only thing wrong with this side.
    const QString otherSha = sha256Hex(QByteArray("drugo"));
    missing["revision_key"] = otherSha.toStdString();
    missing["sha256"] = otherSha.toStdString();
    missing["storage_path"] =
        (machine.userId + QStringLiteral("/cilj/") + otherSha + QStringLiteral(".korvane"))
            .toStdString();
    const TestHttpReply unstored = machine.move(
        kRequestId, machine.storedSide(QStringLiteral("izvor"), "izvor-3", sourceHead), missing);
    EXPECT_EQ(unstored.status, 400);
    EXPECT_EQ(unstored.json()["code"], "22023");
    // Only the two first revisions are recorded; none of the refused moves left a row behind.
    EXPECT_EQ(machine.server.sql("SELECT count(*) FROM public.korvane_project_backups")[0][0], "2");
}

// A null expected key is accepted when the project really has no head, the counterpart of the
// refused case where the target already exists.
TEST(CaptureMoveProcedureEndToEnd, AMoveIntoANewProjectCreatesItsHead)
{
    ProcedureMachine machine;
    const std::string sourceHead = machine.create(QStringLiteral("izvor"), "izvor-1");
    const TestJson target = machine.storedSide(QStringLiteral("novi"), "novi-1", nullptr);
    const TestHttpReply reply = machine.move(
        kRequestId, machine.storedSide(QStringLiteral("izvor"), "izvor-2", sourceHead), target);
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // Looking up an absent project in the returned map gives an empty string, so a head that was
    // not created shows up as a failed comparison.
    EXPECT_EQ(machine.heads()["novi"], target["revision_key"]);
}

} // namespace
} // namespace korvane::viewer_capture_move_procedure_end_to_end_test
