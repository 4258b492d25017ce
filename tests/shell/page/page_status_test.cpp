/*
 * Checks the page's status: its text and error flag, a generation that rises with each setStatus,
 * and busy flags that notify without raising it. The generation also ties a failure to its
 * announcement: claimAnnouncement gives out the current failure's number once, and
 * isAnnouncementCurrent tells whether a later status has overtaken it. Busy can be held by a named
 * holder, whose release counts only while it still holds the flag.
 */
#include "shell/page/page_status.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace Qt::StringLiterals;

namespace {

// Counts the status's change notifications.
struct ChangeCount
{
    explicit ChangeCount(PageStatus &status)
    {
        // The connection has no context object and so does not end with this counter. The status
        // must not change after the counter is gone, nor may the counter be copied or moved in the
        // meantime.
        QObject::connect(&status, &PageStatus::changed, [this] { ++count; });
    }
    int count = 0;
};

} // namespace

TEST(PageStatusTest, StartsWithTheHintAndNoFailure)
{
    const PageStatus status;
    EXPECT_EQ(status.text(), u"Odpri ali spusti datoteko .korvane ali fotografijo."_s);
    EXPECT_FALSE(status.isError());
    EXPECT_EQ(status.generation(), 0u);
    EXPECT_FALSE(status.isBusy());
    EXPECT_FALSE(status.isPreparingPhoto());
}

TEST(PageStatusTest, EveryChangeRaisesTheGenerationOnceAndSetsTheFlag)
{
    PageStatus status;
    ChangeCount changed(status);
    status.setStatus(u"Ni mogoče"_s, true);
    EXPECT_EQ(status.generation(), 1u);
    EXPECT_TRUE(status.isError());
    // The same text again is still a change.
    status.setStatus(u"Ni mogoče"_s, true);
    status.setStatus(u"Odprto"_s, false);
    EXPECT_EQ(status.generation(), 3u);
    EXPECT_FALSE(status.isError());
    EXPECT_EQ(status.text(), u"Odprto"_s);
    EXPECT_EQ(changed.count, 3);
}

TEST(PageStatusTest, EachFailureIsClaimedForAnnouncementOnce)
{
    PageStatus status;
    EXPECT_EQ(status.claimAnnouncement(), std::nullopt); // no failure
    status.setStatus(u"A"_s, true);
    const auto first = status.claimAnnouncement();
    // Asserted, not merely expected, because the value is dereferenced below.
    ASSERT_EQ(first, 1u);
    EXPECT_EQ(status.claimAnnouncement(), std::nullopt);
    EXPECT_TRUE(status.isAnnouncementCurrent(*first));
    status.setStatus(u"B"_s, true);
    EXPECT_FALSE(status.isAnnouncementCurrent(*first));
    EXPECT_EQ(status.claimAnnouncement(), 2u);
    // A success raises the generation to 3, which makes announcement 2 outdated, yet leaves
    // nothing new to claim.
    status.setStatus(u"C"_s, false);
    EXPECT_FALSE(status.isAnnouncementCurrent(2));
    EXPECT_EQ(status.claimAnnouncement(), std::nullopt);
}

TEST(PageStatusTest, BusyFlagsNotifyOnlyWhenTheyChange)
{
    PageStatus status;
    ChangeCount changed(status);
    status.setBusy(true);
    status.setBusy(true);
    status.setPreparingPhoto(true);
    status.setBusy(false);
    // Four calls give three notifications, as the second setBusy(true) changes nothing.
    EXPECT_EQ(changed.count, 3);
    EXPECT_EQ(status.generation(), 0u);
}

TEST(PageStatusTest, AHeldBusyFlagIsReleasedOnlyByItsHolderOrTakenBack)
{
    using Kind = PageBusyHolder::Kind;
    // A holder is told apart by kind and number together: below, the same kind with 3 and another
    // kind with 4 are both refused.
    const PageBusyHolder move{ Kind::captureMove, 4 };
    PageStatus status;
    status.holdBusy(move);
    EXPECT_TRUE(status.isBusy());
    EXPECT_EQ(status.busyHolder(), move);
    EXPECT_FALSE(status.releaseBusy({ Kind::captureMove, 3 })) << "an older move";
    EXPECT_FALSE(status.releaseBusy({ Kind::structurePublish, 4 }));
    EXPECT_TRUE(status.isBusy());
    EXPECT_TRUE(status.releaseBusy(move));
    EXPECT_FALSE(status.isBusy());
    EXPECT_EQ(status.busyHolder(), std::nullopt);

    // Taken back (an account change): the holder's late release leaves a new flag alone.
    status.holdBusy(move);
    // Clears the holder along with the flag. The flag set next belongs to nobody, so the late
    // release must return false and leave it up.
    status.setBusy(false);
    status.setBusy(true);
    EXPECT_FALSE(status.releaseBusy(move));
    EXPECT_TRUE(status.isBusy());
}
