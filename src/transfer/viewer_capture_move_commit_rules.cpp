/*
 * Checks a move request before anything is sent, turns it into the commit's parameters and judges
 * what comes back. The parameters serve twice: they are what is sent, and later the measure the
 * reply is held against, so readReply must be given the same object that was sent. A failed commit
 * is sorted by two separate tests, one for a passing fault and one for a moved head. Nothing is
 * kept between calls except the compiled patterns.
 */
#include "transfer/viewer_capture_move_commit_rules.h"

#include "base/backend_failures.h"
#include "base/failure.h"
#include "base/instant.h"
#include "base/service_failures.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvane::captureMoveRules {

namespace {

[[noreturn]] void refuseMoveIdentity()
{
    throw FormatException(QStringLiteral("Premik nima veljavne identitete projektov."));
}

// The patterns carry their own ^ and $, since match() alone would accept a hit anywhere in the
// text.
bool moveTextMatches(const QRegularExpression &pattern, const QString &text)
{
    return pattern.match(text).hasMatch();
}

bool isMoveProjectId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    // Dots are allowed by the pattern, so "." and ".." would pass it; they are refused separately
    // because in a path they mean the current and the parent directory.
    return moveTextMatches(pattern, id) && id != u"." && id != u"..";
}

bool isCaptureIdAcceptable(const QString &id)
{
    // The length counts UTF-16 code units, so a character outside the basic plane uses up two of
    // the 160.
    if (id.isEmpty() || id.size() > kMaxCaptureIdLength) {
        return false;
    }
    // Only control characters are refused here; spaces, slashes and non-ASCII letters pass, which
    // makes this rule looser than the one for project ids.
    return std::none_of(
        id.begin(), id.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Builds one side of the commit. The revision's hash goes in twice, as revision_key and as sha256,
// and a missing expected key becomes JSON null with its field still present.
Json moveSideObject(const QString &projectId, const QString &projectName,
    const QString &storagePath, const ViewerCloudCaptureMoveRevision &revision,
    const std::optional<QString> &expectedRevisionKey)
{
    return Json{ { "project_id", jsonString(projectId) },
        { "project_name", jsonString(projectName) }, { "storage_path", jsonString(storagePath) },
        { "revision_key", jsonString(revision.sha256) }, { "byte_length", revision.byteLength },
        { "sha256", jsonString(revision.sha256) },
        { "project_updated_at", jsonString(formatIso8601Utc(revision.projectUpdatedAt)) },
        { "expected_revision_key",
            expectedRevisionKey ? jsonString(*expectedRevisionKey) : Json() } };
}

// The committed row equals the side that was sent; throws on any difference.
ViewerCloudBackup readMoveSideRow(const Json &row, const Json &side, const QString &ownerId)
{
    // By the time a reply is read the request has been sent, so a malformed row leaves the outcome
    // unknown; it does not prove that the commit failed.
    if (!row.is_object()) {
        throw ViewerCloudCaptureMoveUncertainException();
    }
    ViewerCloudBackup backup = ViewerCloudBackup::fromJson(row, ownerId);
    // The expected time is read back from the sent text, not taken from the request, so any
    // precision the text format drops is missing from this value too.
    const std::optional<Instant> sentTime =
        parseIso8601(qStringFromJson(side.at("project_updated_at")));
    if (backup.projectId != qStringFromJson(side.at("project_id"))
        || backup.projectName != qStringFromJson(side.at("project_name"))
        || backup.storagePath != qStringFromJson(side.at("storage_path"))
        || backup.revisionKey != qStringFromJson(side.at("revision_key"))
        || backup.byteLength != side.at("byte_length").get<qint64>() || !sentTime
        || backup.projectUpdatedAt.toUtc() != sentTime->toUtc()) {
        throw ViewerCloudCaptureMoveUncertainException();
    }
    return backup;
}

} // namespace

void validateRequest(const ViewerCloudCaptureMoveRequest &request, const QString &ownerId)
{
    // Takes a lower-case UUID with version digit 1 to 5 and variant digit 8, 9, a or b; the same
    // UUID in capitals is refused.
    static const QRegularExpression requestIdPattern(QStringLiteral(
        "^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$"));
    const ViewerCloudProject &source = request.source;
    // Trimming serves the emptiness test, so a name of spaces alone is refused. The length limit
    // counts the untrimmed name.
    const QString sourceName = source.projectName.trimmed();
    // The checks stop at the first that fails, and request.target is dereferenced only after its
    // presence is tested. A new revision whose hash equals the current head's key is refused on
    // either side, because the hash becomes the revision key and the head would not change.
    const bool identityHolds = moveTextMatches(requestIdPattern, request.requestId)
        && source.latestBackup.userId == ownerId
        && source.latestBackup.projectId == source.projectId
        && source.projectId != request.targetProjectId && isMoveProjectId(source.projectId)
        && isMoveProjectId(request.targetProjectId) && !request.targetProjectName.isEmpty()
        && request.targetProjectName.size() <= kMaxProjectNameLength && !sourceName.isEmpty()
        && source.projectName.size() <= kMaxProjectNameLength
        && (!request.target
            || (request.target->latestBackup.userId == ownerId
                && request.target->projectId == request.targetProjectId
                && request.target->latestBackup.projectId == request.targetProjectId))
        && !request.captureIds.isEmpty() && request.captureIds.size() <= kMaxCaptureIds
        && std::all_of(request.captureIds.begin(), request.captureIds.end(), isCaptureIdAcceptable)
        && request.sourceRevision.sha256 != source.latestBackup.revisionKey
        && (!request.target
            || request.targetRevision.sha256 != request.target->latestBackup.revisionKey);
    if (!identityHolds) {
        refuseMoveIdentity();
    }
}

bool isTransientFailure(const std::exception_ptr &failure)
{
    // Three-digit codes alone count: "503" is transient, while "40001" is not, so the head
    // conflicts named by conflictSideOf do not qualify for a resend.
    static const QRegularExpression transientCode(QStringLiteral("^[25]\\d\\d$"));
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined behaviour.
        std::rethrow_exception(failure);
    } catch (const NetworkFailure &) {
        return true;
    } catch (const TimeoutFailure &) {
        return true;
    } catch (const BackendDatabaseFailure &refusal) {
        return moveTextMatches(transientCode, refusal.code());
    } catch (...) {
        return false;
    }
}

std::optional<ViewerCloudCaptureMoveConflictSide> conflictSideOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackendDatabaseFailure &refusal) {
        // Code and message must both match. A "40001" with some other text yields no side, so an
        // unrelated serialization failure is not reported as a moved head.
        if (refusal.code() != u"40001" && refusal.code() != u"PT409") {
            return std::nullopt;
        }
        if (refusal.message() == u"korvane_capture_move_head_conflict:source") {
            return ViewerCloudCaptureMoveConflictSide::source;
        }
        if (refusal.message() == u"korvane_capture_move_head_conflict:target") {
            return ViewerCloudCaptureMoveConflictSide::target;
        }
        if (refusal.message() == u"korvane_review_move_head_mismatch") {
            return ViewerCloudCaptureMoveConflictSide::projects;
        }
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

Json commitParameters(const ViewerCloudCaptureMoveRequest &request,
    const QString &sourceStoragePath, const QString &targetStoragePath)
{
    // Sorting a copy leaves the request untouched and makes the parameters independent of the
    // selection order: b, a and a, b both give [a, b]. Repeated ids are kept.
    QStringList captureIds = request.captureIds;
    std::sort(captureIds.begin(), captureIds.end()); // QString orders by UTF-16 code units
    Json ids = Json::array();
    for (const QString &id : captureIds) {
        ids.push_back(jsonString(id));
    }
    // Without a target in the request there is no head to expect, and moveSideObject writes null.
    const std::optional<QString> expectedTarget =
        request.target ? std::optional(request.target->latestBackup.revisionKey) : std::nullopt;
    return Json{ { "p_request_id", jsonString(request.requestId) },
        { "p_source",
            moveSideObject(request.source.projectId, request.source.projectName.trimmed(),
                sourceStoragePath, request.sourceRevision,
                request.source.latestBackup.revisionKey) },
        { "p_target",
            moveSideObject(request.targetProjectId, request.targetProjectName.trimmed(),
                targetStoragePath, request.targetRevision, expectedTarget) },
        { "p_capture_ids", ids } };
}

ViewerCloudCaptureMoveResult readReply(
    const Json &reply, const Json &parameters, const QString &ownerId)
{
    try {
        // The echoed request id ties the reply to this very commit; a reply for another id is
        // treated as uncertain even if its rows look right.
        if (!reply.is_object() || !reply.contains("request_id")
            || !reply.at("request_id").is_string()
            || reply.at("request_id") != parameters.at("p_request_id")
            || !reply.contains("source_revision") || !reply.contains("target_revision")) {
            throw ViewerCloudCaptureMoveUncertainException();
        }
        return { readMoveSideRow(reply.at("source_revision"), parameters.at("p_source"), ownerId),
            readMoveSideRow(reply.at("target_revision"), parameters.at("p_target"), ownerId) };
    } catch (const ViewerCloudCaptureMoveUncertainException &) {
        throw;
    } catch (const FormatException &) {
        // An unreadable field says nothing about whether the commit went through, so parsing
        // failures become the uncertain outcome too. Exceptions of other types pass through
        // unchanged.
        throw ViewerCloudCaptureMoveUncertainException();
    } catch (const Json::exception &) {
        throw ViewerCloudCaptureMoveUncertainException();
    }
}

} // namespace korvane::captureMoveRules
