// The development seed's decision and its record: it publishes over no head or over the revision
// it published last, and never over a revision the owner made.
#include "segments/seed_record.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using namespace Qt::StringLiterals;

// Tests the seed's decision and its memory separately: seedStep picks a step from the head, the
// last seeded revision and the current sample, and SeedRecord keeps that last revision in a file.
// The two meet in the optional: a record that yields nothing makes seedStep keep any head other
// than the sample.
TEST(SeedStepTest, PublishesOnlyOverNoHeadOrItsOwnLastRevision)
{
    const QString sample = u"sample-now"_s;
    const QString earlierSample = u"sample-before"_s;
    const QString ownersEdit = u"owners-edit"_s;
    struct Case
    {
        const char *what;
        std::optional<QString> head;
        std::optional<QString> lastSeeded;
        SeedStep step;
    };
    // With sample-now as the sample, a head of sample-before is published over only if the record
    // also says sample-before; with no record it counts as the owner's. A head equal to the sample
    // is kept whatever the record says.
    const Case cases[] = {
        { "a new project", std::nullopt, std::nullopt, SeedStep::publish },
        { "a new project the record names", std::nullopt, earlierSample, SeedStep::publish },
        { "the sample is the head", sample, sample, SeedStep::keepPackage },
        { "the sample is the head, unrecorded", sample, std::nullopt, SeedStep::keepPackage },
        { "the sample changed since the seed", earlierSample, earlierSample, SeedStep::publish },
        { "the owner published since the seed", ownersEdit, sample, SeedStep::keepOwnersHead },
        { "the owner published, the sample changed", ownersEdit, earlierSample,
            SeedStep::keepOwnersHead },
        { "a head the seed has no record of", earlierSample, std::nullopt,
            SeedStep::keepOwnersHead },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(seedStep(each.head, each.lastSeeded, sample), each.step);
    }
}

TEST(SeedRecordTest, RemembersTheLastRevisionPerProjectAcrossRuns)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"seeded"_s);
    EXPECT_EQ(SeedRecord(path).lastSeeded(u"sample-project"_s), std::nullopt);

    // This object is gone when the statement ends, so the later ones can learn of "first" only
    // from the file.
    SeedRecord(path).remember(u"sample-project"_s, u"first"_s);
    SeedRecord record(path);
    record.remember(u"other-project"_s, u"other"_s);
    record.remember(u"sample-project"_s, u"second"_s);

    // Opened while the earlier record still exists, so remember must have written the file by the
    // time it returned. Adding the other project must not have lost this one, and "second" must
    // have replaced "first".
    const SeedRecord nextRun(path);
    EXPECT_EQ(nextRun.lastSeeded(u"sample-project"_s), u"second"_s);
    EXPECT_EQ(nextRun.lastSeeded(u"other-project"_s), u"other"_s);
    EXPECT_EQ(nextRun.lastSeeded(u"unknown"_s), std::nullopt);
}

TEST(SeedRecordTest, ADamagedRecordRemembersNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"seeded"_s);
    // JSON cut short, an array where an object is expected, and a number where the revision should
    // be a string.
    for (const QByteArray &damaged : { QByteArray("{\"sample-project\": "),
             QByteArray("[\"sample-project\"]"), QByteArray("{\"sample-project\": 7}") }) {
        SCOPED_TRACE(damaged.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        // Closing flushes the buffered bytes, so the record below reads the damaged text in full.
        file.close();
        EXPECT_EQ(SeedRecord(path).lastSeeded(u"sample-project"_s), std::nullopt);
    }
}

TEST(SeedRecordTest, AnUnwritableRecordFailsTheSeed)
{
    // Constructed outside EXPECT_THROW: a path in a missing folder must be accepted here, and only
    // remember may throw.
    SeedRecord record(u"/nonexistent-folder/seeded"_s);
    EXPECT_THROW(record.remember(u"sample-project"_s, u"first"_s), std::runtime_error);
}

} // namespace
} // namespace korvane::server
