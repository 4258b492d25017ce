/*
 * Checks when previews of shared projects are loaded, kept and thrown away. setInputs() starts a
 * pass that loads in batches, and a batch must end completely before the next begins. FakeLoader
 * keeps the promise of each load so that a test decides with end() when and how it finishes, while
 * PreviewsTest supplies the inputs and a clock moved by hand. After a promise is settled the event
 * loop has to run before the outcome is checked.
 */
#include "base/shared_future.h"
#include "cloud/viewer_team_exception.h"
#include "shared_project_records.h"
#include "teams/viewer_shared_project_preview_gateway.h"
#include "teams/viewer_shared_project_previews.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>

namespace korvane::viewer_shared_project_previews_test {

using namespace korvane::testing;
using Picture = std::optional<ViewerTeamProjectPreview>;

// Every load waits until the test ends it; the loads under way are counted.
class FakeLoader : public ViewerSharedProjectPreviewGateway
{
public:
    struct Load
    {
        ViewerTeamSharedProject project;
        SharedPromise<Picture> promise;
        // The same project can be loaded several times, so this tells a finished load from the one
        // still waiting; a promise can be settled only once.
        bool ended = false;
    };

    QFuture<Picture> loadSharedProjectPreview(const ViewerTeamSharedProject &shared) override
    {
        // Recorded before the future is handed out, so a test can count the loads as soon as
        // setInputs() returns.
        loads.push_back({ shared, {} });
        ++running;
        maxRunning = std::max(maxRunning, running);
        return loads.back().promise.future();
    }

    // Ends the first unended load of `identity` with its picture (or none, or a failure).
    void end(const QString &identity, bool withPicture = true, bool fail = false)
    {
        for (Load &load : loads) {
            if (!load.ended && load.project.identity() == identity) {
                // The load is marked and uncounted before its promise is settled, because settling
                // the last one of a batch can start the next three. Done afterwards, maxRunning
                // would reach 1 + 3 = 4.
                load.ended = true;
                --running;
                if (fail) {
                    load.promise.fail(std::make_exception_ptr(
                        ViewerTeamException(ViewerTeamFailure::invalidData)));
                } else if (withPicture) {
                    // The picture carries the project's own checksum, so it belongs to the current
                    // revision and is accepted.
                    load.promise.resolve(
                        Picture(ViewerTeamProjectPreview{ identity, load.project.backup.sha256,
                            QByteArray("jpeg-of-") + identity.toUtf8(), 7 }));
                } else {
                    load.promise.resolve(Picture());
                }
                QCoreApplication::processEvents();
                // Returns at once because the loop's iterators do not survive new loads being
                // appended while the events ran.
                return;
            }
        }
        ADD_FAILURE() << "no load of " << identity.toStdString();
    }
    int loadsOf(const QString &identity) const
    {
        return int(std::count_if(loads.begin(), loads.end(),
            [&](const Load &load) { return load.project.identity() == identity; }));
    }

    // A deque keeps references to its elements valid when one is appended, so `load` in end()
    // stays usable while the next batch is added.
    std::deque<Load> loads;
    int running = 0;
    int maxRunning = 0;
};

struct PreviewsTest : ::testing::Test
{
    // Each call builds a new list. The previews treat that as a reload even when the contents are
    // equal, so tests keep a list in a variable when they need the same one again.
    QList<ViewerTeamSharedProject> projects(int count, const QString &sha = QString(64, u'a'))
    {
        QList<ViewerTeamSharedProject> list;
        for (int index = 0; index < count; ++index) {
            list.append(sharedProjectOf(QStringLiteral("t1"), QStringLiteral("Sever"),
                QStringLiteral("p%1").arg(index), QStringLiteral("P%1").arg(index), 100,
                QStringLiteral("owner-1"), sha));
        }
        return list;
    }
    ViewerSharedProjectPreviews::Inputs inputs(const QList<ViewerTeamSharedProject> &list)
    {
        return { list, QStringLiteral("me"), &loader, true, std::nullopt };
    }
    static QString id(int index) { return QStringLiteral("t1/owner-1/p%1").arg(index); }

    // The previews read this through the lambda below, so raising it passes time without waiting.
    qint64 nowMilliseconds = 1'000'000;
    // Declared before the previews, which hold a pointer to it, so it is destroyed after them.
    FakeLoader loader;
    ViewerSharedProjectPreviews previews{ [this] {
        return Instant::fromMilliseconds(nowMilliseconds);
    } };
};

TEST_F(PreviewsTest, LoadsInBatchesOfThreeNeverMoreAtOnce)
{
    previews.setInputs(inputs(projects(7)));
    EXPECT_EQ(loader.loads.size(), 3u);
    loader.end(id(0));
    loader.end(id(1));
    EXPECT_EQ(loader.loads.size(), 3u) << "the next batch waits for the whole batch";
    // A project without a picture still ends its place in the batch, and so does a failed one.
    loader.end(id(2), false);
    EXPECT_EQ(loader.loads.size(), 6u);
    for (int index = 3; index < 6; ++index) {
        loader.end(id(index), index != 4, index == 5);
    }
    EXPECT_EQ(loader.loads.size(), 7u);
    loader.end(id(6));
    EXPECT_EQ(loader.maxRunning, 3);
    // Seven projects load as 3 + 3 + 1. Project 2 and 4 have no picture and 5 fails, which leaves
    // 0, 1, 3 and 6.
    EXPECT_EQ(previews.previews().size(), 4);
    ASSERT_TRUE(previews.preview(id(0)));
    EXPECT_EQ(previews.preview(id(0))->imageBytes, QByteArray("jpeg-of-") + id(0).toUtf8());
    EXPECT_FALSE(previews.preview(id(2)));
    EXPECT_FALSE(previews.preview(id(5)));
}

TEST_F(PreviewsTest, AFailedProjectIsTriedAgainOnly30SecondsLater)
{
    const QList<ViewerTeamSharedProject> list = projects(1);
    previews.setInputs(inputs(list));
    loader.end(id(0), false, true);
    EXPECT_TRUE(previews.wasTried(id(0)));

    // One millisecond short of 30 seconds, so even a reloaded list does not bring the project
    // back.
    nowMilliseconds += 29'999;
    previews.setInputs(inputs(projects(1))); // a reloaded list
    EXPECT_EQ(loader.loadsOf(id(0)), 1);
    previews.setInputs(inputs(list)); // the same list, nothing else changed: no pass
    nowMilliseconds += 1;
    // The wait is over now, but the unchanged list starts no pass; it takes the new list below to
    // load again.
    previews.setInputs(inputs(list));
    EXPECT_EQ(loader.loadsOf(id(0)), 1);
    previews.setInputs(inputs(projects(1)));
    EXPECT_EQ(loader.loadsOf(id(0)), 2);
    loader.end(id(0));

    // The refresh icon forgets the attempts: the next pass tries again, the picture stays.
    previews.forgetAttempts();
    EXPECT_TRUE(previews.preview(id(0)));
    previews.setInputs(inputs(projects(1)));
    EXPECT_EQ(loader.loadsOf(id(0)), 3);
}

TEST_F(PreviewsTest, ClosingTheSectionStartsNoBatchAndDropsTheRunningOne)
{
    const QList<ViewerTeamSharedProject> list = projects(5);
    previews.setInputs(inputs(list));
    ViewerSharedProjectPreviews::Inputs closed = inputs(list);
    closed.expanded = false;
    previews.setInputs(closed);
    for (int index = 0; index < 3; ++index) {
        loader.end(id(index));
    }
    EXPECT_EQ(loader.loads.size(), 3u);
    EXPECT_TRUE(previews.previews().isEmpty());
    // Results of the dropped pass are not recorded, not even as attempts, so reopening loads
    // projects 0 to 2 again: 3 + 3 loads, then 2 more.
    EXPECT_FALSE(previews.wasTried(id(0)));

    // Reopened: projects tried less than 30 seconds ago are skipped, the others load.
    previews.setInputs(inputs(list));
    EXPECT_EQ(loader.loads.size(), 6u);
    loader.end(id(0));
    loader.end(id(1));
    loader.end(id(2));
    EXPECT_EQ(loader.loads.size(), 8u);
    loader.end(id(3));
    loader.end(id(4));
    // This time all five attempts were recorded and the clock has not moved, so closing and
    // reopening loads nothing and the pictures are kept.
    previews.setInputs(closed);
    previews.setInputs(inputs(list));
    EXPECT_EQ(loader.loads.size(), 8u);
    EXPECT_EQ(previews.previews().size(), 5);
}

TEST_F(PreviewsTest, ANewRevisionDropsItsPictureAndLoadsAtOnce)
{
    previews.setInputs(inputs(projects(2)));
    loader.end(id(0));
    loader.end(id(1));
    ASSERT_EQ(previews.previews().size(), 2);

    QList<ViewerTeamSharedProject> next = projects(2);
    // The checksum identifies the revision: project 0 keeps its picture and its single load, while
    // project 1 loads again without any wait.
    next[1].backup.sha256 = QString(64, u'b');
    next[1].backup.id = QStringLiteral("rev-new");
    previews.setInputs(inputs(next));
    EXPECT_TRUE(previews.preview(id(0)));
    EXPECT_FALSE(previews.preview(id(1)));
    EXPECT_EQ(loader.loadsOf(id(1)), 2);
    EXPECT_EQ(loader.loadsOf(id(0)), 1);

    // A picture of another revision counts as none.
    for (FakeLoader::Load &load : loader.loads) {
        if (!load.ended) {
            load.ended = true;
            --loader.running;
            load.promise.resolve(
                Picture(ViewerTeamProjectPreview{ id(1), QString(64, u'a'), "old", 3 }));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(previews.preview(id(1)));
    // The mismatched picture still counts as an attempt.
    EXPECT_TRUE(previews.wasTried(id(1)));
}

TEST_F(PreviewsTest, AnErrorOrAnotherAccountEmptiesThePictures)
{
    const QList<ViewerTeamSharedProject> list = projects(2);
    previews.setInputs(inputs(list));
    loader.end(id(0));
    loader.end(id(1));
    ASSERT_EQ(previews.previews().size(), 2);
    ViewerSharedProjectPreviews::Inputs failed = inputs(list);
    failed.error = QStringLiteral("Ekipe trenutno ni mogoče osvežiti.");
    previews.setInputs(failed);
    EXPECT_TRUE(previews.previews().isEmpty());
    EXPECT_EQ(loader.loads.size(), 2u);

    previews.setInputs(inputs(list));
    // The error cleared the attempts together with the pictures, so both projects load again
    // without the 30 seconds: 2 + 2.
    EXPECT_EQ(loader.loads.size(), 4u) << "nothing was remembered through the error";
    loader.end(id(0));
    ViewerSharedProjectPreviews::Inputs other = inputs(list);
    other.accountId = QStringLiteral("someone-else");
    previews.setInputs(other);
    EXPECT_TRUE(previews.previews().isEmpty());
    // end() takes the oldest open load of a project, so this is the one begun for the former
    // account even if the new pass has asked for the same project.
    loader.end(id(1)); // of the old account's pass: dropped
    EXPECT_FALSE(previews.preview(id(1)));
}

TEST_F(PreviewsTest, ResultsAfterDisposalChangeNothing)
{
    previews.setInputs(inputs(projects(1)));
    previews.dispose();
    // The load was begun before dispose() and still finishes; its result must find nothing to
    // change.
    loader.end(id(0));
    EXPECT_TRUE(previews.previews().isEmpty());
    EXPECT_FALSE(previews.wasTried(id(0)));
}

} // namespace korvane::viewer_shared_project_previews_test
