/*
 * These tests pin down the rules behind the cover on a cloud project's card: which photos can be
 * offered, how they are captioned, whether a stored cover may show, when the card relies on a
 * rendered preview, and which photo is marked as the current choice. Each test builds its own
 * projects, captures and packages with fixture helpers and passes them straight to the rule
 * functions. Several walk a table of cases, where a row holds the inputs and the expected result.
 */
#include "home/cloud_cover_rules.h"

#include "cover_fixtures.h"

#include <gtest/gtest.h>

namespace korvane::cloud_cover_rules_test {
namespace {

using namespace Qt::StringLiterals;
using namespace home_testing;

// Reduces captures to their ids in list order, so comparing with an expected list checks the order
// of the candidates as well as their presence.
QStringList idsOf(const QList<ViewerCapture> &captures)
{
    QStringList ids;
    for (const ViewerCapture &capture : captures) {
        ids.append(capture.capture.id);
    }
    return ids;
}

TEST(CloudCoverRules, CandidatesLeaveOutArchivedUnsavedAndUnportablePhotos)
{
    const ViewerCloudProject project = cloudProject(u"hisa"_s, u"Hiša"_s);
    ViewerCapture unsaved = coverCapture(u"unsaved"_s);
    // Revision 0 is what marks this photo as unsaved; only the inbox row expects it to be dropped
    // for that.
    unsaved.capture.document.revision = 0;
    const QList<ViewerCapture> captures = { coverCapture(u"a"_s),
        coverCapture(u"heic"_s, u"image/heic"_s), coverCapture(u"png"_s, u"image/png"_s),
        coverCapture(u"webp"_s, u"image/webp"_s),
        coverCapture(u"bath"_s, u"image/jpeg"_s, u"kopalnica"_s), coverCapture(u"hidden"_s),
        unsaved };
    ViewerProjectPackage package = coverPackage(project, captures);

    struct Case
    {
        const char *name;
        bool inbox;
        QSet<QString> folders;
        QSet<QString> photos;
        QStringList expected;
    };
    // In the second row the folder "kopalnica" removes "bath" and the photo set removes "hidden",
    // leaving a, png, webp and unsaved. "heic" is in no expected list because its format already
    // rules it out, so the last row reaches an empty result without archiving it.
    const Case cases[] = {
        { "nothing archived", false, {}, {},
            { u"a"_s, u"png"_s, u"webp"_s, u"bath"_s, u"hidden"_s, u"unsaved"_s } },
        { "an archived photo and folder", false, { u"kopalnica"_s }, { u"hidden"_s },
            { u"a"_s, u"png"_s, u"webp"_s, u"unsaved"_s } },
        { "the inbox leaves out unsaved photos", true, {}, {},
            { u"a"_s, u"png"_s, u"webp"_s, u"bath"_s, u"hidden"_s } },
        { "every photo archived", false, { u"kopalnica"_s },
            { u"a"_s, u"png"_s, u"webp"_s, u"hidden"_s, u"unsaved"_s }, {} },
    };
    for (const Case &test : cases) {
        // The package is shared by the rows, so each row must set the inbox flag itself or it
        // would inherit the previous row's value.
        SCOPED_TRACE(test.name);
        package.project.isInbox = test.inbox;
        EXPECT_EQ(idsOf(projectCoverCandidates(package, test.folders, test.photos)), test.expected);
    }
}

TEST(CloudCoverRules, CaptionsTakeThePhotoNameThenTheRoomThenThePosition)
{
    struct Case
    {
        std::optional<QString> photoName;
        QString roomName;
        QString expected;
    };
    // Names are trimmed, and one made only of spaces counts as missing. "   " therefore falls
    // through to the room, while a null or empty photo name with a blank room ends at the
    // position: 3 gives "Fotografija 3".
    const Case cases[] = {
        { u"  Pogled na vrt "_s, u"Dnevna soba"_s, u"Pogled na vrt"_s },
        { u"   "_s, u" Dnevna soba "_s, u"Dnevna soba"_s },
        { std::nullopt, u""_s, u"Fotografija 3"_s },
        { u""_s, u"  "_s, u"Fotografija 3"_s },
    };
    for (const Case &test : cases) {
        ViewerCapture capture = coverCapture(u"c"_s);
        capture.capture.photoName = test.photoName;
        capture.capture.roomName = test.roomName;
        EXPECT_EQ(projectCoverCaption(capture, 3), test.expected);
    }
}

TEST(CloudCoverRules, ACoverShowsWhileSelectedAndCountedByARenderedPreview)
{
    const ViewerCloudProject bare = cloudProject(u"hisa"_s, u"Hiša"_s);
    const ViewerProjectCover cover{ u"c1"_s, "jpeg", QString(64, u'1') };
    const ViewerCloudProject selected = withImage(bare, coverImage(bare, u"c1"_s, cover.sha256, 2));
    // This selection keeps the cover's hash under another capture id, and the next one keeps the
    // id with another hash. Both must hide the cover, so a match on one of the two is not enough.
    const ViewerCloudProject other = withImage(bare, coverImage(bare, u"c2"_s, cover.sha256, 3));
    const ViewerCloudProject sameCaptureOtherJpeg =
        withImage(bare, coverImage(bare, u"c1"_s, QString(64, u'2'), 3));
    const ViewerCloudProject tombstone = withTombstone(bare, 4);

    struct Case
    {
        const char *name;
        ViewerCloudProject project;
        bool projection;
        // Null means that no rendered preview exists yet, which differs from a preview that does
        // not count the photo; with projection on, both hide the cover.
        std::optional<QSet<QString>> previewIds;
        bool shown;
    };
    const Case cases[] = {
        { "no selection", bare, false, std::nullopt, true },
        { "its own selection", selected, false, std::nullopt, true },
        { "another capture selected", other, false, std::nullopt, false },
        { "another JPEG of the capture", sameCaptureOtherJpeg, false, std::nullopt, false },
        { "a tombstone", tombstone, false, std::nullopt, false },
        { "a rendered preview counts it", selected, true, QSet<QString>{ u"c1"_s }, true },
        { "its photo was archived", selected, true, QSet<QString>{ u"c2"_s }, false },
        { "no rendered preview yet", selected, true, std::nullopt, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(
            cloudCardCoverOf(test.project, cover, test.projection, test.previewIds).has_value(),
            test.shown);
    }
    // Without a stored cover there is nothing to show, even when the project has no selection that
    // could contradict it.
    EXPECT_FALSE(cloudCardCoverOf(bare, std::nullopt, false, std::nullopt));
}

TEST(CloudCoverRules, TheRenderedPreviewIsForArchivesAndTheInbox)
{
    const ViewerCloudProject house = cloudProject(u"hisa"_s, u"Hiša"_s);
    // The surrounding spaces and mixed case are deliberate: the project must still be treated as
    // the inbox.
    const ViewerCloudProject inbox = cloudProject(u"inbox"_s, u" NeUrejeno "_s);
    EXPECT_FALSE(cloudCardUsesProjection(house, {}, {}, true));
    EXPECT_TRUE(cloudCardUsesProjection(house, { u"c1"_s }, {}, true));
    // A single archived folder is enough for an ordinary project, even with the last argument
    // false; that argument decides the result for the inbox with nothing archived.
    EXPECT_TRUE(cloudCardUsesProjection(house, {}, { u"f1"_s }, false));
    EXPECT_TRUE(cloudCardUsesProjection(inbox, {}, {}, true));
    EXPECT_FALSE(cloudCardUsesProjection(inbox, {}, {}, false)) << "only with the full service";
}

TEST(CloudCoverRules, TheMarkIsTheStoredCoverElseTheSelectedImage)
{
    const ViewerCloudProject bare = cloudProject(u"hisa"_s, u"Hiša"_s);
    const ViewerCloudProject selected =
        withImage(bare, coverImage(bare, u"c2"_s, QString(64, u'2'), 1));
    const ViewerProjectCover cover{ u"c1"_s, "jpeg", QString(64, u'1') };
    // The stored cover c1 wins although the project selects c2; the selection is used only when no
    // cover is stored, and a tombstone marks nothing.
    EXPECT_EQ(markedProjectCoverCapture(selected, cover), u"c1"_s);
    EXPECT_EQ(markedProjectCoverCapture(selected, std::nullopt), u"c2"_s);
    EXPECT_EQ(markedProjectCoverCapture(withTombstone(bare, 2), std::nullopt), std::nullopt);
    EXPECT_EQ(markedProjectCoverCapture(bare, std::nullopt), std::nullopt);
}

TEST(CloudCoverRules, PortableFormatsAreJpegPngAndWebp)
{
    for (const QString &type : { u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s }) {
        EXPECT_TRUE(isPortableProjectCoverCapture(coverCapture(u"c"_s, type)))
            << type.toStdString();
    }
    // The type must match exactly: an empty type and the upper-case spelling of an accepted one
    // are both refused.
    for (const QString &type : { u"image/heic"_s, u"image/gif"_s, u""_s, u"IMAGE/JPEG"_s }) {
        EXPECT_FALSE(isPortableProjectCoverCapture(coverCapture(u"c"_s, type)))
            << type.toStdString();
    }
}

} // namespace
} // namespace korvane::cloud_cover_rules_test
