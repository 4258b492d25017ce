// The cloud inbox as the page's listing judges it, as one table: which inbox projects the home
// panel groups into the inbox card, which sources still count, and which photos the inbox
// shows and in which order.
#include "home/cloud_inbox_rules.h"

#include "home_fixtures.h"

#include <gtest/gtest.h>

namespace korvane::cloud_inbox_rules_test {
namespace {

using namespace Qt::StringLiterals;
using home_testing::cloudProject;
using home_testing::kOwner;

// The key goes into both the latest backup and the list of backups, so the two agree. The keys
// differ between projects because a source is judged by the revision it was read from.
ViewerCloudProject inboxProject(const QString &id, const QString &revisionKey)
{
    ViewerCloudProject project = cloudProject(id, u"Neurejeno"_s);
    project.latestBackup.revisionKey = revisionKey;
    project.backups = { project.latestBackup };
    return project;
}

// `minute` is an offset from one fixed time, so a larger number is a newer photo: 9 comes eight
// minutes after 1. Revision 0 makes a photo that the inbox leaves out.
ViewerCapture photo(const QString &projectId, const QString &id, int minute, int revision = 1)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = projectId;
    capture.capture.document.revision = revision;
    capture.capture.createdAt = Instant::fromMilliseconds(1'700'000'000'000 + minute * 60'000);
    return capture;
}

// Pairs the photos with the project as it was when checked, its revision key included; a listing
// that later carries another key makes the source outdated.
ViewerCloudInboxSource source(const ViewerCloudProject &project, QList<ViewerCapture> photos)
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->captures = std::move(photos);
    return { project, package, {} };
}

// Keeps the order given, since the order of the photos is part of what is tested. A key reads
// project id, slash, photo id, as in "in-a/a-new".
QStringList keysOf(const QList<ViewerCapture> &captures)
{
    QStringList keys;
    for (const ViewerCapture &capture : captures) {
        keys.append(viewerCloudInboxCaptureKey(capture));
    }
    return keys;
}

// A set has no fixed order, so it is sorted before being compared with a written list.
QStringList sorted(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

TEST(CloudInboxFacts, GroupingCurrentSourcesAndPhotos)
{
    const ViewerCloudProject a = inboxProject(u"in-a"_s, u"ka"_s);
    const ViewerCloudProject b = inboxProject(u"in-b"_s, u"kb"_s);
    const ViewerCloudProject house = cloudProject(u"hisa"_s, u"Hiša"_s);
    // The photo with revision 0 has the latest time, minute 12, so it would head the list if it
    // were not dropped; no row expects it.
    const ViewerCloudInboxSource sourceA = source(a,
        { photo(u"in-a"_s, u"a-old"_s, 1), photo(u"in-a"_s, u"a-new"_s, 9),
            photo(u"in-a"_s, u"a-unsaved"_s, 12, 0) });
    // b-tie shares minute 9 with a-new, so only the key decides: "in-a/a-new" sorts before
    // "in-b/b-tie".
    const ViewerCloudInboxSource sourceB =
        source(b, { photo(u"in-b"_s, u"b-mid"_s, 5), photo(u"in-b"_s, u"b-tie"_s, 9) });
    // Only the key differs from `a`, while sourceA still carries "ka".
    ViewerCloudProject aNewer = a;
    aNewer.latestBackup.revisionKey = u"ka2"_s;

    struct Row
    {
        const char *name;
        QList<ViewerCloudInboxSource> sources;
        QSet<QString> known; // found to be inbox projects by the last inbox refresh
        int failed = 0; // sources the last inbox refresh could not check
        QList<ViewerCloudProject> listed;
        QHash<QString, QSet<QString>> archivedPhotos;
        std::optional<QString> account = kOwner;
        // Written sorted by id, whereas `current` follows the order of the sources and `photos`
        // the order shown.
        QStringList grouped;
        QStringList current;
        QStringList photos;
    };
    // Grouping and counting are judged apart. The third and fifth rows have the same known ids and
    // listing, with only in-a listed; the one failure in the third is what brings the card. With
    // aNewer, in-a stays grouped although its source no longer counts, and under another account
    // both projects stay grouped while no source counts.
    const Row rows[] = {
        { "one checked inbox project stays an ordinary card", { sourceA }, { u"in-a"_s }, 0,
            { a, house }, {}, kOwner, {}, { u"in-a"_s }, { u"in-a/a-new"_s, u"in-a/a-old"_s } },
        { "two leave the list and mix newest first, ties by key", { sourceA, sourceB },
            { u"in-a"_s, u"in-b"_s }, 0, { a, b, house }, {}, kOwner, { u"in-a"_s, u"in-b"_s },
            { u"in-a"_s, u"in-b"_s },
            { u"in-a/a-new"_s, u"in-b/b-tie"_s, u"in-b/b-mid"_s, u"in-a/a-old"_s } },
        { "a found project and a failure: the card (and the view's warning)", { sourceA },
            { u"in-a"_s, u"in-b"_s }, 1, { a, house }, {}, kOwner, { u"in-a"_s }, { u"in-a"_s },
            { u"in-a/a-new"_s, u"in-a/a-old"_s } },
        { "a failure alone: no card", {}, {}, 1, { a, house }, {}, kOwner, {}, {}, {} },
        { "a known project no longer listed is not grouped", { sourceA, sourceB },
            { u"in-a"_s, u"in-b"_s }, 0, { a, house }, {}, kOwner, {}, { u"in-a"_s },
            { u"in-a/a-new"_s, u"in-a/a-old"_s } },
        { "a photo archived in the library leaves before the inbox refresh", { sourceA, sourceB },
            { u"in-a"_s, u"in-b"_s }, 0, { a, b }, { { u"in-b"_s, { u"b-tie"_s } } }, kOwner,
            { u"in-a"_s, u"in-b"_s }, { u"in-a"_s, u"in-b"_s },
            { u"in-a/a-new"_s, u"in-b/b-mid"_s, u"in-a/a-old"_s } },
        { "a source whose project has a newer revision no longer counts", { sourceA, sourceB },
            { u"in-a"_s, u"in-b"_s }, 0, { aNewer, b }, {}, kOwner, { u"in-a"_s, u"in-b"_s },
            { u"in-b"_s }, { u"in-b/b-tie"_s, u"in-b/b-mid"_s } },
        { "another account's sources never count", { sourceA, sourceB }, { u"in-a"_s, u"in-b"_s },
            0, { a, b }, {}, u"someone-else"_s, { u"in-a"_s, u"in-b"_s }, {}, {} },
        { "signed out", { sourceA }, { u"in-a"_s }, 0, { a }, {}, std::nullopt, {}, {}, {} },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built afresh for each row, so nothing carries over from the row before.
        ViewerCloudInboxSources::State inbox;
        inbox.sources = row.sources;
        inbox.knownInboxIds = row.known;
        inbox.failedSourceCount = row.failed;
        CloudLibraryFields library;
        library.projects = row.listed;
        library.archivedPhotoIdsByProject = row.archivedPhotos;
        const CloudInboxFacts facts{ inbox, library, row.account };

        EXPECT_EQ(sorted(facts.groupedInboxProjectIds()), row.grouped);
        QStringList current;
        for (const ViewerCloudInboxSource &each : facts.currentInboxSources()) {
            current.append(each.project.projectId);
        }
        EXPECT_EQ(current, row.current);
        EXPECT_EQ(keysOf(facts.cloudInboxCaptures()), row.photos);
        // The answer for a single project must agree with the list above. It is asked with the
        // project as the source holds it: with aNewer listed, in-a is asked with its old key "ka"
        // and must be refused.
        for (const ViewerCloudInboxSource &each : row.sources) {
            EXPECT_EQ(facts.isCurrentInboxProject(each.project),
                row.current.contains(each.project.projectId));
        }
    }
}

} // namespace
} // namespace korvane::cloud_inbox_rules_test
