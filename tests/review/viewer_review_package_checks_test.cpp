/*
 * Checks the limits and refusals around a package: how many captures may be pinned, whether a
 * scope belongs to it, and whether a snapshot fits the package, the account and the captures asked
 * for. The tests are tables of cases, each with the failure it expects or nullopt for none.
 * Packages and snapshots are made in memory by the helpers, where captures differ by id and share
 * one hash, so a case that needs another photo only has to change the hash.
 */
#include "review/review_failure.h"
#include "review/viewer_review_contexts.h"
#include "review_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_review_package_checks_test {

using namespace Qt::StringLiterals;

const QString kOwner = u"11111111-2222-3333-4444-555555555555"_s;
// A well-formed account id, so a refusal comes from its being the wrong account and not from its
// form.
const QString kStranger = u"22222222-3333-4444-5555-666666666666"_s;
const QString kRevision = QString(64, u'c');

std::optional<ReviewFailure> failureOf(const std::function<void()> &action)
{
    return testing::reviewFailureOf(action);
}

ViewerCapture pinnedCapture(const QString &id)
{
    return testing::reviewTestCapture(id, QString(64, u'd'));
}

// Ids count from zero: packageWith(3) holds capture-0 to capture-2, and packageWith(0) none.
ViewerProjectPackage packageWith(int captureCount)
{
    ViewerProjectPackage package;
    package.project.id = u"Project-7"_s;
    package.sha256 = kRevision.toUpper(); // compared in lower case
    for (int i = 0; i < captureCount; ++i) {
        package.captures.append(pinnedCapture(u"capture-%1"_s.arg(i)));
    }
    return package;
}

// The actor is always the scope's owner, so a case for another actor has to pass a different id to
// the check itself. An unregistered snapshot carries no contexts, whatever is passed in.
ReviewSnapshot snapshotOf(
    const ReviewScope &scope, const QList<ReviewCaptureContext> &contexts, bool registered = true)
{
    return ReviewSnapshot(ReviewSnapshotFields{ .scope = scope,
        .actorId = scope.ownerId(),
        .canResolve = true,
        .contextRegistered = registered,
        .contexts = registered ? contexts : QList<ReviewCaptureContext>{} });
}

TEST(ViewerReviewPackageChecks, AtMostFiveThousandContextsAfterTheLeftOutOnes)
{
    struct Case
    {
        const char *name;
        int captures;
        QSet<QString> excluded;
        std::optional<ReviewFailure> failure;
        qsizetype contexts;
    };
    // The limit applies to what remains after the exclusion: 5,001 captures with one left out give
    // 5,000 and pass. Leaving out all of them is no failure either and gives an empty list.
    const QList<Case> cases = {
        { "5,000 captures", 5000, {}, std::nullopt, 5000 },
        { "5,001 captures", 5001, {}, ReviewFailure::invalidData, 0 },
        { "5,001 with one left out", 5001, { u"capture-17"_s }, std::nullopt, 5000 },
        { "every capture left out", 2, { u"capture-0"_s, u"capture-1"_s }, std::nullopt, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ViewerProjectPackage package = packageWith(c.captures);
        // Declared outside the lambda so it can be checked afterwards. When the call throws,
        // nothing is assigned and it stays empty, which is the 0 expected in the failing row.
        QList<ReviewCaptureContext> contexts;
        EXPECT_EQ(
            failureOf([&] { contexts = viewerReviewContextsForPackage(package, c.excluded); }),
            c.failure);
        EXPECT_EQ(contexts.size(), c.contexts);
    }
    const ViewerCapture capture = pinnedCapture(u"capture-0"_s);
    const ReviewCaptureContext context = viewerReviewCaptureContext(capture);
    EXPECT_EQ(context.captureId(), u"capture-0"_s);
    EXPECT_EQ(context.sourceSha256(), capture.sha256);
}

TEST(ViewerReviewPackageChecks, TheScopeNamesTheProjectAndTheLowerCaseRevision)
{
    const ViewerProjectPackage package = packageWith(0);
    struct Case
    {
        const char *name;
        QString projectId;
        QString revisionKey;
        std::optional<ReviewFailure> failure;
    };
    // Both the revision and the project have to agree with the package; a difference in either is
    // a conflict. The matching row passes although the package holds its hash in upper case.
    const QList<Case> cases = {
        { "this revision", u"Project-7"_s, kRevision, std::nullopt },
        { "another revision", u"Project-7"_s, QString(64, u'e'), ReviewFailure::conflict },
        { "another project", u"Project-8"_s, kRevision, ReviewFailure::conflict },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built outside failureOf(), so a scope that could not be made would fail the test and not
        // be taken for the expected failure.
        const ReviewScope scope(kOwner, c.projectId, c.revisionKey);
        EXPECT_EQ(failureOf([&] { validateViewerReviewPackageScope(package, scope); }), c.failure);
    }
    EXPECT_EQ(viewerReviewScopeForPackage(kRevision, kOwner, package).revisionKey(), kRevision);
}

TEST(ViewerReviewPackageChecks, ASnapshotFitsOnlyThePackageItWasReadFor)
{
    const ViewerProjectPackage package = packageWith(3);
    const ReviewScope scope(kOwner, u"Project-7"_s, kRevision);
    const ReviewScope otherRevision(kOwner, u"Project-7"_s, QString(64, u'e'));
    // One pin for each of the three captures, in package order; the cases pick from them by index.
    const QList<ReviewCaptureContext> all = viewerReviewContextsForPackage(package);
    const QList<ReviewCaptureContext> withoutFirst =
        viewerReviewContextsForPackage(package, { u"capture-0"_s });
    // The same capture id and layers as all[1] but another hash. It tells a pin to the wrong photo
    // apart from a missing pin, which fails with a different reason.
    ReviewCaptureContext otherPhoto(u"capture-1"_s, all[1].layerIds(), QString(64, u'f'));

    struct Case
    {
        const char *name;
        QString actorId;
        ReviewScope scope;
        // A function, so the snapshot is made when its case runs and under that case's trace.
        std::function<ReviewSnapshot()> snapshot;
        // With no id, all captures that are not left out need a pin. With an id, the check is
        // about that capture alone.
        std::optional<QString> captureId;
        QSet<QString> excluded;
        std::optional<ReviewFailure> failure;
    };
    // The second row breaks several rules at once: a scope of another revision, a stranger, and a
    // snapshot of a different scope. It expects the conflict, which fixes the order of the checks:
    // package against scope comes first. Later, a snapshot with just all[2] passes when capture-2
    // is asked for, although the pins of the other two are missing. Asking for a capture that the
    // package lacks, or that is also left out, is invalid data.
    const QList<Case> cases = {
        { "every pin", kOwner, scope, [&] { return snapshotOf(scope, all); }, std::nullopt, {},
            std::nullopt },
        { "another revision, whoever asks", kStranger, otherRevision,
            [&] { return snapshotOf(scope, all); }, std::nullopt, {}, ReviewFailure::conflict },
        { "the snapshot of another scope", kOwner, scope,
            [&] { return snapshotOf(ReviewScope(kOwner, u"Project-7"_s, QString(64, u'a')), all); },
            std::nullopt, {}, ReviewFailure::invalidData },
        { "another actor", kStranger, scope, [&] { return snapshotOf(scope, all); }, std::nullopt,
            {}, ReviewFailure::invalidData },
        { "not registered", kOwner, scope, [&] { return snapshotOf(scope, {}, false); },
            std::nullopt, {}, ReviewFailure::contextNotRegistered },
        { "a pin missing", kOwner, scope, [&] { return snapshotOf(scope, withoutFirst); },
            std::nullopt, {}, ReviewFailure::invalidData },
        { "a pin missing, that capture left out", kOwner, scope,
            [&] { return snapshotOf(scope, withoutFirst); }, std::nullopt, { u"capture-0"_s },
            std::nullopt },
        { "another photo pinned", kOwner, scope,
            [&] {
                // Three pins with the right ids, so nothing is missing and the hash of the middle
                // one is the sole reason to refuse.
                return snapshotOf(scope, { all[0], otherPhoto, all[2] });
            },
            std::nullopt, {}, ReviewFailure::contextPinMismatch },
        { "one capture's pin", kOwner, scope, [&] { return snapshotOf(scope, { all[2] }); },
            u"capture-2"_s, {}, std::nullopt },
        { "a capture the package lacks", kOwner, scope,
            [&] { return snapshotOf(scope, { all[2] }); }, u"capture-9"_s, {},
            ReviewFailure::invalidData },
        { "a left-out capture", kOwner, scope, [&] { return snapshotOf(scope, { all[2] }); },
            u"capture-2"_s, { u"capture-2"_s }, ReviewFailure::invalidData },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made before failureOf() is entered, so an exception from building the snapshot is not
        // counted as a result of the check.
        const ReviewSnapshot snapshot = c.snapshot();
        EXPECT_EQ(failureOf([&] {
            validateViewerReviewSnapshotForPackage(
                c.actorId, package, c.scope, snapshot, c.captureId, c.excluded);
        }),
            c.failure);
    }
}

} // namespace korvane::viewer_review_package_checks_test
