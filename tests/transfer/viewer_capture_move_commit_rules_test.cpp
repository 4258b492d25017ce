// What a move request must be before anything is stored, at and past each limit.
#include "base/failure.h"
#include "base/sha256.h"
#include "transfer/viewer_capture_move_commit_rules.h"

#include <gtest/gtest.h>

namespace korvane::viewer_capture_move_commit_rules_test {
namespace {

const QString kOwner = QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b");

// The head's key is the digest of the project id, so it equals neither package digest of the valid
// move. The owner is the one passed to the validation.
ViewerCloudProject ruleProject(const QString &id)
{
    ViewerCloudBackup latest;
    latest.userId = kOwner;
    latest.projectId = id;
    latest.projectName = id;
    latest.revisionKey = sha256Hex(id.toUtf8());
    latest.sha256 = latest.revisionKey;
    return ViewerCloudProject{ id, id, latest, { latest }, std::nullopt };
}

// The starting point of each case, and itself accepted, so that a refusal comes from the one
// change made to it. The rules judge the fields alone: no file is written for "s" or "t", and the
// length 5 doesn't fit the single byte that was hashed.
ViewerCloudCaptureMoveRequest validMove()
{
    return { { QStringLiteral("foto-1") }, QStringLiteral("0f8e7d6c-5b4a-4c3d-8e2f-1a0b9c8d7e6f"),
        ruleProject(QStringLiteral("izvor")),
        { QStringLiteral("s"), 5, sha256Hex(QByteArray("s")), {} },
        ruleProject(QStringLiteral("cilj")), QStringLiteral("cilj"), QStringLiteral("Cilj"),
        { QStringLiteral("t"), 5, sha256Hex(QByteArray("t")), {} } };
}

// The ids differ from each other, "foto-0", "foto-1" and so on, so a case about the number of
// photos isn't refused for duplicates.
QStringList numberedIds(int count)
{
    QStringList ids;
    for (int index = 0; index < count; ++index) {
        ids.append(QStringLiteral("foto-%1").arg(index));
    }
    return ids;
}

TEST(CaptureMoveCommitRules, LimitsOfAMoveRequest)
{
    struct Case
    {
        const char *name;
        // Works on the case's own copy of the valid move and should break one rule only, since the
        // refusals share a single message.
        std::function<void(ViewerCloudCaptureMoveRequest &)> change;
        bool accepted;
    };
    // Limits are tested in pairs, such as 80 and 81 characters or 5,000 and 5,001 photos. A source
    // name of 80 characters with a blank on each side has 82 and is refused, so the blanks are not
    // cut off first; a name made of blanks alone is refused although it isn't empty.
    const Case cases[] = {
        { "as prepared", [](auto &) {}, true },
        { "a target name of 80 characters",
            [](auto &m) { m.targetProjectName = QString(80, u'c'); }, true },
        { "a target name of 81 characters",
            [](auto &m) { m.targetProjectName = QString(81, u'c'); }, false },
        { "an empty target name", [](auto &m) { m.targetProjectName.clear(); }, false },
        { "a source name of 80 characters",
            [](auto &m) { m.source.projectName = QString(80, u's'); }, true },
        { "a source name of 80 characters between blanks",
            [](auto &m) { m.source.projectName = u' ' + QString(80, u's') + u' '; }, false },
        { "a blank source name", [](auto &m) { m.source.projectName = QStringLiteral("   "); },
            false },
        { "5,000 photos", [](auto &m) { m.captureIds = numberedIds(5000); }, true },
        { "5,001 photos", [](auto &m) { m.captureIds = numberedIds(5001); }, false },
        { "no photos", [](auto &m) { m.captureIds.clear(); }, false },
        { "a photo id of 160 characters", [](auto &m) { m.captureIds = { QString(160, u'f') }; },
            true },
        { "a photo id of 161 characters", [](auto &m) { m.captureIds = { QString(161, u'f') }; },
            false },
        { "an empty photo id", [](auto &m) { m.captureIds = { QString() }; }, false },
        { "a photo id with a tab", [](auto &m) { m.captureIds = { QStringLiteral("a\tb") }; },
            false },
        { "a photo id with DEL", [](auto &m) { m.captureIds = { QStringLiteral("a\x7f") }; },
            false },
        { "a request id in capitals", [](auto &m) { m.requestId = m.requestId.toUpper(); }, false },
        { "a request id of version 6", [](auto &m) { m.requestId[14] = u'6'; }, false },
        { "one project on both sides", [](auto &m) { m.targetProjectId = QStringLiteral("izvor"); },
            false },
        { "a target id of 100 characters",
            [](auto &m) {
                m.targetProjectId = QString(100, u'p');
                // Without a target the id is that of a project still to be created. If the target
                // "cilj" stayed, the id would disagree with it and the move would be refused for
                // that instead.
                m.target.reset();
            },
            true },
        { "a target id of 101 characters",
            [](auto &m) {
                m.targetProjectId = QString(101, u'p');
                // Dropped here too, so that the length is the only thing left to refuse.
                m.target.reset();
            },
            false },
        { "a target id of two dots",
            [](auto &m) {
                // The project id becomes a folder in the storage path, where two dots would mean
                // the folder above.
                m.targetProjectId = QStringLiteral("..");
                m.target.reset();
            },
            false },
        { "a target that is another project",
            [](auto &m) { m.targetProjectId = QStringLiteral("drug"); }, false },
        { "a target of another owner",
            [](auto &m) { m.target->latestBackup.userId = QStringLiteral("x"); }, false },
        { "a source of another owner",
            [](auto &m) { m.source.latestBackup.userId = QStringLiteral("x"); }, false },
        { "a source package that is its head already",
            [](auto &m) { m.sourceRevision.sha256 = m.source.latestBackup.revisionKey; }, false },
        { "a target package that is its head already",
            [](auto &m) { m.targetRevision.sha256 = m.target->latestBackup.revisionKey; }, false },
    };
    for (const Case &one : cases) {
        SCOPED_TRACE(one.name);
        // Built anew for each case, so the changes don't add up.
        ViewerCloudCaptureMoveRequest move = validMove();
        one.change(move);
        if (one.accepted) {
            EXPECT_NO_THROW(captureMoveRules::validateRequest(move, kOwner));
        } else {
            // Only a FormatException counts as a refusal; an exception of another type passes
            // through and fails the test. ADD_FAILURE records the error without throwing, so it
            // can't be mistaken for one.
            try {
                captureMoveRules::validateRequest(move, kOwner);
                ADD_FAILURE() << "accepted";
            } catch (const FormatException &failure) {
                // One text serves all refusals, so the test proves that a request was refused but
                // not by which rule.
                EXPECT_EQ(failure.message(),
                    QStringLiteral("Premik nima veljavne identitete projektov."));
            }
        }
    }
}

} // namespace
} // namespace korvane::viewer_capture_move_commit_rules_test
