/*
 * Checks how drafts are merged back into a project package that may have changed since they were
 * made. The helpers build captures, packages and drafts in memory; recoverViewerEdits() then
 * returns the merged captures, the draft captures that still differ from the package, and a map
 * from a draft's capture id to the id it came back under. Most tests compare all three, because an
 * edit missing from any of them would be lost or would lose its link later. The last two tests
 * cover the rules for a single capture and the merging of a further draft onto an earlier result.
 */
#include "base/failure.h"
#include "base/sha256.h"
#include "editing/drafts/draft_fixtures.h"
#include "editing/drafts/viewer_edit_recovery.h"
#include "editing/edit_controller.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

const QString kPlanId = QStringLiteral("plan-1");

// Recovery reads no files: photos are only their identity.
DraftPhoto fakePhoto(int seed)
{
    return DraftPhoto{ QStringLiteral("/photos/%1.jpg").arg(seed), 1000 + seed,
        sha256Hex(QByteArray::number(seed)) };
}

KorvaneSpace space(const QString &id, const QString &name)
{
    KorvaneSpace space;
    space.id = id;
    space.projectId = kDraftProjectId;
    // The folder id follows from the space id, so a test can tell that a copy moved to "space-2"
    // also took over that space's folder.
    space.folderId = QStringLiteral("folder-") + id;
    space.name = name;
    return space;
}

// The order of the default spaces matters: the first one takes in a capture whose own space is
// gone.
ViewerProjectPackage packageOf(const QList<ViewerCapture> &captures,
    const QList<KorvaneSpace> &spaces = {
        space(QStringLiteral("space-1"), QStringLiteral("Kuhinja")),
        space(QStringLiteral("space-2"), QStringLiteral("Dnevna soba")) })
{
    ViewerProjectPackage package;
    package.project.id = kDraftProjectId;
    package.spaces = spaces;
    package.captures = captures;
    return package;
}

// Calls with the same id, seed and notes give equal content. Another seed stands for a replaced
// photo, other notes for an edited document.
ViewerCapture capture(const QString &id, int photoSeed, const QStringList &notes = {})
{
    return draftSide(id, fakePhoto(photoSeed), notes);
}

ViewerCapture floorPlan(const QString &id, int photoSeed, const QStringList &notes = {})
{
    ViewerCapture plan = capture(id, photoSeed, notes);
    plan.capture.kind = KorvaneCaptureKind::floorPlan;
    return plan;
}

// Takes the photo by value, so the caller's capture stays without a link. Position, anchor and
// label are fixed, which lets a test check that relinking changes only the plan's id.
ViewerCapture linkedTo(ViewerCapture photo, const QString &planId)
{
    photo.capture.floorPlanContext = KorvaneFloorPlanContext{ planId, NormalizedPoint{ 0.25, 0.75 },
        QStringLiteral("anchor-1"), QStringLiteral("P1") };
    return photo;
}

// The copy's id as the recovery names it, worked out from its definition.
QString copyIdOf(const ViewerDraftCapture &draft)
{
    // The id depends only on the draft: the capture's id, its content before and after, and the
    // photo's digest. The same draft therefore names the same copy each time, which is how a
    // second recovery finds the first one's copy. Half of the 64 hex digits are kept.
    const Json identity = Json::array({ jsonString(draft.current.capture.id),
        jsonString(ViewerEditController::contentSignature(draft.base.capture.document)),
        jsonString(ViewerEditController::contentSignature(draft.current.capture.document)),
        jsonString(draft.current.sha256) });
    return QStringLiteral("recovered-") + sha256Hex(writeJsonBytes(identity)).left(32);
}

// Gives the failure's message, or a marker no message equals when the recovery went through.
// Exceptions other than FormatException pass on to gtest.
QString failureOf(const QList<ViewerDraftCapture> &drafts, const ViewerProjectPackage &package)
{
    try {
        recoverViewerEdits(drafts, package);
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return QStringLiteral("<recovered>");
}

} // namespace

TEST(ViewerEditRecoveryTest, DraftWithoutNewContentYieldsThePackage)
{
    const ViewerCapture packaged = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("a") });
    const ViewerCapture older = capture(QStringLiteral("capture-1"), 1);
    const ViewerProjectPackage package =
        packageOf({ packaged, capture(QStringLiteral("capture-2"), 2) });
    // Unchanged locally; changed locally to exactly what the package now holds.
    const QList<ViewerDraftCapture> drafts = { draftCapture(packaged, packaged),
        draftCapture(older, packaged) };
    // Both drafts are of capture-1, so each is recovered by itself. In the second one the base is
    // older than the package, but the local content already equals it, so there is no conflict and
    // no copy.
    for (const ViewerDraftCapture &draft : drafts) {
        const ViewerEditRecovery recovery = recoverViewerEdits({ draft }, package);
        EXPECT_EQ(recovery.captures, package.captures);
        EXPECT_TRUE(recovery.draftCaptures.isEmpty());
        EXPECT_TRUE(recovery.idMap.isEmpty());
    }
}

// Nobody else changed the capture: the local content goes in place, the package's version
// becomes the base, and what the package lacked of the same photo comes from the draft.
TEST(ViewerEditRecoveryTest, LocalEditOfAnUnchangedCaptureIsMergedInPlace)
{
    const ViewerCapture plan = floorPlan(kPlanId, 9);
    const ViewerCapture packaged = capture(QStringLiteral("capture-1"), 1);
    // The draft's base has a plan link that the package's capture lacks. Links do not count as
    // content, so the capture still passes for unchanged in the package.
    const ViewerCapture base = linkedTo(packaged, kPlanId);
    const ViewerCapture local =
        linkedTo(capture(QStringLiteral("capture-1"), 1, { QStringLiteral("b") }), kPlanId);
    ViewerDraftCapture draft = draftCapture(base, local);
    // Differs from the local document, so the comparison below shows that the last saved document
    // is carried over and not replaced by the merged one.
    draft.locallySavedDocument = base.capture.document;
    const ViewerProjectPackage package = packageOf({ plan, packaged });

    const ViewerEditRecovery recovery = recoverViewerEdits({ draft }, package);
    ASSERT_EQ(recovery.captures.size(), 2);
    EXPECT_EQ(recovery.captures[0], plan);
    const ViewerCapture &merged = recovery.captures[1];
    EXPECT_EQ(merged.capture.id, QStringLiteral("capture-1"));
    EXPECT_EQ(merged.capture.document, local.capture.document);
    EXPECT_EQ(merged.capture.floorPlanContext, local.capture.floorPlanContext)
        << "filled from the draft";
    // The link is filled into the new base as well as the merged capture, so it does not pass for
    // a local edit. Only the note differs between the two.
    const ViewerDraftCapture expected{ linkedTo(packaged, kPlanId), merged, base.capture.document,
        local.sha256, false };
    EXPECT_EQ(recovery.draftCaptures, QList<ViewerDraftCapture>{ expected });
    // A capture merged in place keeps its id and gets no entry in the map.
    EXPECT_TRUE(recovery.idMap.isEmpty());
}

// Changed on both sides: the package's version stays, the local one comes back as a copy at
// the end; recovering the same draft again onto that result adds nothing.
TEST(ViewerEditRecoveryTest, CaptureChangedOnBothSidesGetsOneRecoveredCopy)
{
    // The package's version has another note and has moved to another space and level, while the
    // local version below also has a new photo.
    ViewerCapture packaged = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("theirs") });
    packaged.capture.spaceId = QStringLiteral("space-2");
    packaged.capture.floorLevelId = QStringLiteral("level-1");
    const ViewerCapture base = capture(QStringLiteral("capture-1"), 1);
    const ViewerCapture local = capture(QStringLiteral("capture-1"), 3, { QStringLiteral("mine") });
    const ViewerDraftCapture draft = draftCapture(base, local);
    const ViewerProjectPackage package =
        packageOf({ packaged, capture(QStringLiteral("capture-2"), 2) });

    const ViewerEditRecovery recovery = recoverViewerEdits({ draft }, package);
    const QString copyId = copyIdOf(draft);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^recovered-[0-9a-f]{32}$")).match(copyId).hasMatch());
    ASSERT_EQ(recovery.captures.size(), 3);
    EXPECT_EQ(recovery.captures[0], packaged);
    EXPECT_EQ(recovery.captures[1], package.captures[1]);
    const ViewerCapture &copy = recovery.captures[2];
    EXPECT_EQ(copy.capture.id, copyId);
    EXPECT_EQ(copy.capture.photoName, QStringLiteral("Photo capture-1 · Obnovljeno"));
    // The copy goes where the package's capture is now, not where the draft had it. The level
    // shows this, as only the package's version has one.
    EXPECT_EQ(copy.capture.spaceId, QStringLiteral("space-2"));
    EXPECT_EQ(copy.capture.folderId, QStringLiteral("folder-space-2"));
    EXPECT_EQ(copy.capture.roomName, QStringLiteral("Dnevna soba"));
    EXPECT_EQ(copy.capture.floorLevelId, QStringLiteral("level-1"));
    // The copy's photo gets an asset path of its own under the new id, so it cannot collide with
    // the original's.
    EXPECT_EQ(copy.capture.imageAssetName,
        QStringLiteral("captures/") + copyId + QStringLiteral("/source.jpg"));
    // The document must name the copy too: the file store refuses a draft whose documents and
    // captures have different ids.
    EXPECT_EQ(copy.capture.document.captureId, copyId);
    EXPECT_EQ(copy.capture.document.textNotes, local.capture.document.textNotes);
    EXPECT_EQ(copy.sha256, local.sha256);
    EXPECT_EQ(copy.sourcePath, local.sourcePath);
    EXPECT_EQ(recovery.idMap, (QHash<QString, QString>{ { QStringLiteral("capture-1"), copyId } }));
    // The package knows nothing of the copy, so it is kept as a new capture with the same content
    // as base and current, and the saved document is moved to its id.
    const ViewerDraftCapture kept{ copy, copy,
        draft.locallySavedDocument.copyWith({ .captureId = copyId }), local.sha256, true };
    EXPECT_EQ(recovery.draftCaptures, QList<ViewerDraftCapture>{ kept });

    ViewerProjectPackage recovered = package;
    recovered.captures = recovery.captures;
    // The draft leads to the same copy id, and a capture with that id and the same content is
    // already there. Nothing is added, and the map stays empty.
    const ViewerEditRecovery again = recoverViewerEdits({ draft }, recovered);
    EXPECT_EQ(again.captures, recovery.captures);
    EXPECT_TRUE(again.draftCaptures.isEmpty());
    EXPECT_TRUE(again.idMap.isEmpty());

    // A capture of the copy's id with other content is not overwritten.
    recovered.captures[2].capture.imageWidth += 1;
    // The whole recovery fails here, so the caller gets no partly merged list and the draft is
    // left as it was.
    EXPECT_EQ(failureOf({ draft }, recovered),
        QStringLiteral("Obnovljena kopija ima druge spremembe. Lokalni osnutek je ohranjen."));
}

// A capture deleted from the package comes back in the space it had, else the first space;
// a new capture comes back under its own id and name.
TEST(ViewerEditRecoveryTest, DeletedAndNewCapturesComeBack)
{
    struct Case
    {
        const char *name;
        QString spaceId;
        bool isNew;
        QString expectedSpace;
    };
    // The default package has no "space-9", so that case has to fall back to its first space.
    const Case cases[] = {
        { "deleted, its space kept", QStringLiteral("space-2"), false, QStringLiteral("space-2") },
        { "deleted, its space gone", QStringLiteral("space-9"), false, QStringLiteral("space-1") },
        { "new", QStringLiteral("space-2"), true, QStringLiteral("space-2") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerCapture base = capture(QStringLiteral("capture-1"), 1);
        ViewerCapture local = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("mine") });
        base.capture.spaceId = c.spaceId;
        local.capture.spaceId = c.spaceId;
        // Set on the local side only. A level is taken over from the package's capture, and there
        // is none here, so it must be gone from the result.
        local.capture.floorLevelId = QStringLiteral("level-1");
        const ViewerDraftCapture draft = draftCapture(c.isNew ? local : base, local, c.isNew);
        const ViewerProjectPackage package = packageOf({ capture(QStringLiteral("capture-2"), 2) });

        const ViewerEditRecovery recovery = recoverViewerEdits({ draft }, package);
        // A new capture cannot clash with anything in the package and keeps its id. A deleted one
        // comes back under the id of a recovered copy.
        const QString id = c.isNew ? QStringLiteral("capture-1") : copyIdOf(draft);
        ASSERT_EQ(recovery.captures.size(), 2);
        const KorvaneCapture &copy = recovery.captures[1].capture;
        EXPECT_EQ(copy.id, id);
        EXPECT_EQ(copy.spaceId, c.expectedSpace);
        EXPECT_EQ(copy.floorLevelId, std::nullopt) << "without a package capture";
        EXPECT_EQ(copy.photoName,
            c.isNew ? QStringLiteral("Photo capture-1")
                    : QStringLiteral("Photo capture-1 · Obnovljeno"));
        // A new capture is in the map as well, pointing to itself, unlike one merged in place.
        EXPECT_EQ(recovery.idMap, (QHash<QString, QString>{ { QStringLiteral("capture-1"), id } }));
        ASSERT_EQ(recovery.draftCaptures.size(), 1);
        // This holds for the deleted capture too, although its draft said false: to the present
        // package it is new.
        EXPECT_TRUE(recovery.draftCaptures[0].isNewCapture);
        EXPECT_EQ(recovery.draftCaptures[0].base, recovery.captures[1]);
    }
}

TEST(ViewerEditRecoveryTest, FloorPlanLinksFollowARecoveredPlanOrAreDropped)
{
    // The plan was changed on both sides, so the local one comes back as a copy. The first photo
    // links to that plan by its old id, the second to a plan found neither in the package nor in
    // the drafts.
    const ViewerCapture planBase = floorPlan(kPlanId, 9);
    const ViewerCapture planTheirs = floorPlan(kPlanId, 9, { QStringLiteral("theirs") });
    const ViewerCapture planMine = floorPlan(kPlanId, 9, { QStringLiteral("mine") });
    const ViewerCapture toPlan =
        linkedTo(capture(QStringLiteral("photo-a"), 4, { QStringLiteral("a") }), kPlanId);
    const ViewerCapture toGone =
        linkedTo(capture(QStringLiteral("photo-b"), 5, { QStringLiteral("b") }),
            QStringLiteral("plan-gone"));
    const ViewerDraftCapture planDraft = draftCapture(planBase, planMine);
    const QList<ViewerDraftCapture> drafts = { planDraft, draftCapture(toPlan, toPlan, true),
        draftCapture(toGone, toGone, true) };

    const ViewerEditRecovery recovery = recoverViewerEdits(drafts, packageOf({ planTheirs }));
    const QString planCopy = copyIdOf(planDraft);
    // One capture from the package and three from the drafts, added in the order of the drafts.
    ASSERT_EQ(recovery.captures.size(), 4);
    EXPECT_EQ(recovery.captures[0], planTheirs);
    EXPECT_EQ(recovery.captures[1].capture.id, planCopy);
    EXPECT_EQ(recovery.captures[1].capture.kind, KorvaneCaptureKind::floorPlan);
    const KorvaneCapture &linked = recovery.captures[2].capture;
    ASSERT_TRUE(linked.floorPlanContext);
    // The package still has a plan under the old id, yet the link goes to the copy, since the
    // photo was placed on the local version of the plan.
    EXPECT_EQ(linked.floorPlanContext->floorPlanCaptureId, planCopy);
    EXPECT_EQ(linked.floorPlanContext->position, (NormalizedPoint{ 0.25, 0.75 }));
    EXPECT_EQ(linked.floorPlanContext->anchorId, QStringLiteral("anchor-1"));
    EXPECT_EQ(linked.floorPlanContext->label, QStringLiteral("P1"));
    // Only the link is dropped; the photo itself still comes back.
    EXPECT_EQ(recovery.captures[3].capture.floorPlanContext, std::nullopt);
    ASSERT_EQ(recovery.draftCaptures.size(), 3);
    EXPECT_EQ(recovery.draftCaptures[1].current, recovery.captures[2]);
    EXPECT_EQ(recovery.draftCaptures[1].base, recovery.captures[2])
        << "a new capture's base follows";
    EXPECT_EQ(recovery.draftCaptures[2].current, recovery.captures[3]);
    // Each draft capture has an entry, also the two photos that kept their ids.
    EXPECT_EQ(recovery.idMap,
        (QHash<QString, QString>{ { kPlanId, planCopy },
            { QStringLiteral("photo-a"), QStringLiteral("photo-a") },
            { QStringLiteral("photo-b"), QStringLiteral("photo-b") } }));
}

TEST(ViewerEditRecoveryTest, PackageWithoutSpacesFailsOnlyWhenACopyIsNeeded)
{
    const ViewerCapture base = capture(QStringLiteral("capture-1"), 1);
    const ViewerCapture local = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("mine") });
    const ViewerDraftCapture draft = draftCapture(base, local);
    // The package's capture equals the draft's base, so the edit goes in place and no space has to
    // be found.
    const ViewerEditRecovery inPlace = recoverViewerEdits({ draft }, packageOf({ base }, {}));
    EXPECT_EQ(inPlace.captures.size(), 1);
    // With the capture gone from the package a copy is needed, and there is no space to put it in.
    EXPECT_EQ(failureOf({ draft }, packageOf({}, {})),
        QStringLiteral("Cloud projekt nima prostora za obnovo. Lokalni osnutek je ohranjen."));
}

TEST(ViewerEditRecoveryTest, CopyAssetNameFollowsTheMediaType)
{
    // A type without an extension of its own, such as image/heic, falls back to "jpg".
    const std::pair<const char *, const char *> cases[] = { { "image/png", "png" },
        { "image/webp", "webp" }, { "image/jpeg", "jpg" }, { "image/heic", "jpg" } };
    for (const auto &[mediaType, extension] : cases) {
        SCOPED_TRACE(mediaType);
        ViewerCapture local = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("x") });
        local.mediaType = QString::fromUtf8(mediaType);
        // Recovered as a new capture, so it keeps its id and the path below can be written out.
        const ViewerEditRecovery recovery =
            recoverViewerEdits({ draftCapture(local, local, true) }, packageOf({}));
        ASSERT_EQ(recovery.captures.size(), 1);
        EXPECT_EQ(recovery.captures[0].capture.imageAssetName,
            QStringLiteral("captures/capture-1/source.") + QString::fromUtf8(extension));
    }
}

// Links and the sibling program's data describe a photo: they stay the package's only while
// the photo is the same.
TEST(ViewerEditRecoveryTest, LocalContentKeepsThePackagesLinksOnlyForTheSamePhoto)
{
    // The package's capture is linked and the local one is not, so a link in the result can only
    // come from the package.
    const ViewerCapture packaged =
        linkedTo(capture(QStringLiteral("capture-1"), 1), QStringLiteral("plan-p"));
    ViewerCapture local = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("mine") });
    local.capture.imageWidth = 800;
    local.capture.sourceImageAssetName = QStringLiteral("captures/capture-1/original.jpg");

    // The photo is the same, so the package's link still fits it. The document, the size and the
    // source asset come from the local side, the name from the package.
    const ViewerCapture samePhoto = recovery::applyLocalContent(packaged, local);
    EXPECT_EQ(samePhoto.capture.floorPlanContext, packaged.capture.floorPlanContext);
    EXPECT_EQ(samePhoto.capture.document, local.capture.document);
    EXPECT_EQ(samePhoto.capture.imageWidth, 800);
    EXPECT_EQ(samePhoto.capture.sourceImageAssetName, local.capture.sourceImageAssetName);
    EXPECT_EQ(samePhoto.capture.photoName, packaged.capture.photoName);

    // Another photo under the same id: a position on the plan was given for the old picture and
    // must not pass to this one.
    const ViewerCapture otherPhoto =
        capture(QStringLiteral("capture-1"), 2, { QStringLiteral("mine") });
    const ViewerCapture replaced = recovery::applyLocalContent(packaged, otherPhoto);
    EXPECT_EQ(replaced.capture.floorPlanContext, std::nullopt);
    EXPECT_EQ(replaced.sha256, otherPhoto.sha256);
    EXPECT_EQ(replaced.sourcePath, otherPhoto.sourcePath);

    // The two captures differ in the plan link alone.
    EXPECT_TRUE(recovery::sameContent(packaged, capture(QStringLiteral("capture-1"), 1)))
        << "links, names and places do not count";
    EXPECT_FALSE(recovery::sameContent(packaged, local));
}

// A further draft of the same package merged onto what the first made of it: a capture only it
// changed takes its content in place, one both changed comes back as its copy, and one it
// changed on top of the first draft's version keeps the package's version as its base.
// Whatever the case, the first draft's edits stay.
TEST(ViewerEditRecoveryTest, AFurtherDraftMergesOntoWhatTheFirstMade)
{
    const ViewerCapture packaged1 = capture(QStringLiteral("capture-1"), 1);
    const ViewerCapture packaged2 = capture(QStringLiteral("capture-2"), 2);
    const ViewerProjectPackage package = packageOf({ packaged1, packaged2 });
    const ViewerCapture first = capture(QStringLiteral("capture-1"), 1, { QStringLiteral("prvi") });
    // Leaves capture-1 with the note "prvi" in place. Each case below merges one more draft onto
    // this same result.
    const ViewerEditRecovery recovered =
        recoverViewerEdits({ draftCapture(packaged1, first) }, package);

    struct Case
    {
        const char *name;
        ViewerDraftCapture further;
        QStringList capture1Notes; // in place
        QStringList capture2Notes;
        QList<QStringList> copies;
    };
    const ViewerCapture second2 =
        capture(QStringLiteral("capture-2"), 2, { QStringLiteral("drugi") });
    // Starts from the package's version and knows nothing of the first draft's note, so for this
    // draft the capture changed on both sides.
    const ViewerCapture second1 =
        capture(QStringLiteral("capture-1"), 1, { QStringLiteral("drugi") });
    // Starts from the first draft's version, which is what the merged captures now hold. It goes
    // in place with both notes.
    const ViewerCapture onTopOfFirst = capture(
        QStringLiteral("capture-1"), 1, { QStringLiteral("prvi"), QStringLiteral("drugi") });
    const Case cases[] = {
        { "another capture", draftCapture(packaged2, second2), { QStringLiteral("prvi") },
            { QStringLiteral("drugi") }, {} },
        { "the same capture", draftCapture(packaged1, second1), { QStringLiteral("prvi") }, {},
            { { QStringLiteral("drugi") } } },
        { "the first draft's version changed further", draftCapture(first, onTopOfFirst),
            { QStringLiteral("prvi"), QStringLiteral("drugi") }, {}, {} },
    };
    const auto notes = [](const ViewerCapture &capture) {
        QStringList texts;
        for (const SketchTextNote &note : capture.capture.document.textNotes) {
            texts.append(note.text);
        }
        return texts;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The package is passed along with the earlier result because the draft captures that come
        // out must be based on the package, not on the state in between.
        const ViewerEditRecovery merged =
            recoverFurtherViewerEdits(recovered, { c.further }, package);
        ASSERT_GE(merged.captures.size(), 2);
        EXPECT_EQ(notes(merged.captures[0]), c.capture1Notes);
        EXPECT_EQ(notes(merged.captures[1]), c.capture2Notes);
        QList<QStringList> copies;
        // The package has two captures and they keep their places, so whatever follows them is a
        // copy.
        for (qsizetype i = 2; i < merged.captures.size(); ++i) {
            copies.append(notes(merged.captures[i]));
        }
        EXPECT_EQ(copies, c.copies);
        // Every capture still differing from the package is one draft capture, based on it.
        for (const ViewerDraftCapture &kept : merged.draftCaptures) {
            // No capture of that id in the package means the draft capture must be marked as new;
            // otherwise its base must be the package's own version.
            const ViewerCapture *inPackage = package.captureById(kept.current.capture.id);
            EXPECT_EQ(kept.isNewCapture, inPackage == nullptr);
            if (inPackage) {
                EXPECT_EQ(kept.base, *inPackage);
            }
        }
        // capture-1 differs from the package in all cases, which gives the 1. Another capture
        // edited makes 1 + 1 + 0 = 2, the same capture edited twice makes 1 + 0 + 1 = 2, and an
        // edit on top of the first stays at 1.
        EXPECT_EQ(
            merged.draftCaptures.size(), 1 + (c.capture2Notes.isEmpty() ? 0 : 1) + c.copies.size());
    }
}
