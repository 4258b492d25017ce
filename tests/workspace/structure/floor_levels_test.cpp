// The floor levels: the manager's working list, and publishing a saved list over a fake page,
// cloud, dialogs and writer.

#include "structure_fakes.h"
#include "workspace/structure/floor_level_list.h"
#include "workspace/structure/floor_levels_flow.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The size is read before the append, so it serves as both index and order offset: two names with
// firstOrder 5 give f0 with order 5 and f1 with order 6.
QList<KorvaneFloorLevel> levelsNamed(const QStringList &names, qint64 firstOrder = 0)
{
    QList<KorvaneFloorLevel> levels;
    for (const QString &name : names) {
        levels.append({ u"f%1"_s.arg(levels.size()), name, firstOrder + levels.size() });
    }
    return levels;
}

TEST(FloorLevelListTest, EditsAndTheirErrors)
{
    // Returns the current value and then steps on. The id expected below holds the very first
    // value, which shows that the refused add took nothing from the clock.
    qint64 micros = 1'700'000'000'000'000;
    FloorLevelList list(
        levelsNamed({ u"Klet"_s, u"Pritličje"_s }), { u"f1"_s }, [&] { return micros++; });

    // Names are compared without outer spaces and regardless of case, so " KLET " clashes with
    // "Klet".
    EXPECT_FALSE(list.add(u" KLET "_s));
    EXPECT_EQ(list.error(), u"Etaža s tem imenom že obstaja."_s);
    // A successful add clears the earlier error, stores the trimmed name and puts the level at the
    // end, with order 2 after 0 and 1.
    EXPECT_TRUE(list.add(u"  Mansarda "_s));
    EXPECT_FALSE(list.error().has_value());
    EXPECT_EQ(
        list.levels().last(), (KorvaneFloorLevel{ u"floor-1700000000000000"_s, u"Mansarda"_s, 2 }));

    EXPECT_TRUE(list.rename(u"f0"_s, u"KLET"_s)); // its own name in other case
    EXPECT_FALSE(list.rename(u"f0"_s, u"pritličje"_s));
    EXPECT_EQ(list.error(), u"Etaža s tem imenom že obstaja."_s);

    // The second argument is an offset, so the list now reads Pritličje, KLET, Mansarda. The calls
    // below use these new positions.
    list.move(0, 1); // clears the error
    EXPECT_FALSE(list.error().has_value());
    list.move(2, 1); // past the end: nothing
    list.remove(0); // Pritličje is used: stays
    EXPECT_EQ(list.levels().size(), 3);
    list.remove(1); // KLET, used only by folders elsewhere
    // Saving numbers the levels from zero by position: f1 goes from order 1 to 0, and Mansarda
    // from 2 to 1 once KLET is gone.
    const QList<KorvaneFloorLevel> saved = list.saved();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0], (KorvaneFloorLevel{ u"f1"_s, u"Pritličje"_s, 0 }));
    EXPECT_EQ(saved[1].sortOrder, 1);
}

TEST(FloorLevelListTest, FortyLevelsRefuseBeforeAsking)
{
    QStringList names;
    // Forty levels fill the list exactly, so the next one is refused. canAdd() alone is enough to
    // leave the message, before a name has been given.
    for (int index = 0; index < 40; ++index) {
        names << u"E%1"_s.arg(index);
    }
    FloorLevelList list(levelsNamed(names), {});
    EXPECT_FALSE(list.canAdd());
    EXPECT_EQ(list.error(), u"Projekt lahko vsebuje največ 40 etaž."_s);
}

TEST(FloorLevelListTest, WorkingListFollowsSortOrder)
{
    // Given in the order 7, 3, so "a" can come first only if the constructor sorts by sortOrder.
    FloorLevelList list({ { u"b"_s, u"B"_s, 7 }, { u"a"_s, u"A"_s, 3 } }, {});
    EXPECT_EQ(list.levels()[0].id, u"a"_s);
    EXPECT_TRUE(FloorLevelList({}, {}).saved().isEmpty());
}

class FloorLevelsFlowTest : public ::testing::Test
{
protected:
    FloorLevelsFlowTest()
    {
        flow.setWriter(writer.writer());
        // Only f1 is assigned to a capture here, which is why the flow later reports it as the one
        // used level.
        ViewerProjectPackage package = FakeStructurePage::samplePackage();
        package.project.floorLevels = levelsNamed({ u"Klet"_s, u"Pritličje"_s, u"Nadstropje"_s });
        package.captures[0].capture.floorLevelId = u"f1"_s;
        page.openPackage(package);
    }

    bool settled()
    {
        // Waits for both the page and the writer's folders, so that a test doesn't look at
        // results, or start another round, while a publish is still being cleaned up.
        return runUntil([&] { return !page.busy && writer.foldersGone(); });
    }

    // The flow is built from the page, cloud and dialogs, so they are declared before it and
    // outlive it.
    FakeStructurePage page;
    FakeStructureCloud cloud;
    FakeStructureDialogs dialogs;
    FakeRevisionWriter writer;
    FloorLevelsFlow flow{ page, cloud, dialogs };
};

TEST_F(FloorLevelsFlowTest, RefusalsBeforeTheDialog)
{
    const struct
    {
        const char *name;
        std::function<void(FakeStructurePage &, FakeStructureCloud &)> arrange;
        QString status;
        // Whether the status counts as an error. The sibling-managed project is the one refusal
        // shown as plain information.
        bool error;
    } cases[] = {
        { "a sibling-managed folder",
            [](auto &p, auto &) {
                ViewerProjectPackage package = *p.shown;
                package.folders[0].structureManaged = true;
                p.openPackage(package);
            },
            u"Etaže povezanega projekta uredi v Tarnelu."_s, false },
        { "the edit gate", [](auto &p, auto &) { p.editAllowed = false; },
            u"Urejanje ni dovoljeno."_s, true },
        { "not the head", [](auto &, auto &c) { c.headCurrent = false; },
            u"Etaže lahko ureja lastnik najnovejše Cloud revizije."_s, true },
        { "not the owner", [](auto &, auto &c) { c.owner = false; },
            u"Etaže lahko ureja lastnik najnovejše Cloud revizije."_s, true },
        { "unsaved edits", [](auto &p, auto &) { p.dirty = true; },
            u"Pred urejanjem etaž najprej shrani uredniške spremembe."_s, true },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        // Fresh fakes for each case, so one case's blocked state can't cause the refusal expected
        // in the next.
        FakeStructurePage casePage;
        casePage.openPackage(*page.shown);
        FakeStructureCloud caseCloud;
        FakeStructureDialogs caseDialogs;
        item.arrange(casePage, caseCloud);
        // The flow is a temporary that is gone after this statement, and no events are run before
        // the checks: each refusal must be complete when the call returns.
        FloorLevelsFlow(casePage, caseCloud, caseDialogs).manageFloorLevels();
        EXPECT_EQ(casePage.status, item.status);
        EXPECT_EQ(casePage.error, item.error);
        EXPECT_TRUE(caseDialogs.shownLevels.isEmpty());
    }
}

TEST_F(FloorLevelsFlowTest, UnchangedListsPublishNothing)
{
    flow.manageFloorLevels();
    ASSERT_EQ(dialogs.shownLevels.size(), 1);
    EXPECT_EQ(dialogs.shownUsedIds, QSet<QString>{ u"f1"_s });
    FloorLevelList list(dialogs.shownLevels[0], dialogs.shownUsedIds);
    // The two moves cancel out: the first level goes to position 1 and back to 0. The orders were
    // 0, 1, 2 already, so the saved list equals the opened one.
    list.move(0, 1);
    list.move(1, -1);
    dialogs.floorAnswer(list.saved());
    // Lets queued work run first; otherwise a publish that was merely delayed would pass as none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(writer.bases.isEmpty());
    EXPECT_EQ(page.statusChanges, 0);

    flow.manageFloorLevels();
    // No value means the dialog was cancelled, which must end as quietly as an unchanged list.
    dialogs.floorAnswer(std::nullopt);
    EXPECT_TRUE(writer.bases.isEmpty());
    EXPECT_EQ(page.statusChanges, 0);
}

TEST_F(FloorLevelsFlowTest, RenumberedListIsPublished)
{
    ViewerProjectPackage package = *page.shown;
    package.project.floorLevels = levelsNamed({ u"Klet"_s, u"Pritličje"_s }, 5);
    // The orders are now 5 and 6. Saving without an edit turns them into 0 and 1, and this
    // difference alone is enough to publish.
    page.openPackage(package);
    flow.manageFloorLevels();
    dialogs.floorAnswer(FloorLevelList(dialogs.shownLevels[0], {}).saved());
    ASSERT_TRUE(settled());
    ASSERT_EQ(writer.overridesSeen.size(), 1);
    ASSERT_TRUE(writer.overridesSeen[0].project.has_value());
    EXPECT_EQ(
        writer.overridesSeen[0].project->floorLevels, levelsNamed({ u"Klet"_s, u"Pritličje"_s }));
    // Only the project record is selected for the revision, since the levels are stored in it and
    // no capture or folder changes.
    EXPECT_EQ(writer.selectedIds, QStringList{ u"project-1"_s });
    EXPECT_EQ(cloud.published.size(), 1);
    EXPECT_EQ(page.status, u"Struktura etaž je sinhronizirana z Korvane Cloud."_s);
    EXPECT_EQ(cloud.refreshes, 1);
}

TEST_F(FloorLevelsFlowTest, PublishFailuresAndConflicts)
{
    const struct
    {
        FakeStructureCloud::Outcome outcome;
        QString status;
    } cases[] = {
        { FakeStructureCloud::Outcome::conflict,
            viewerErrorMessage(ViewerCloudHeadConflictException())
                + u" Osveži projekt in ponovno uredi etaže."_s },
        { FakeStructureCloud::Outcome::failure,
            u"Etaž ni bilo mogoče posodobiti: "_s
                + viewerErrorMessage(FormatException(u"Revizija ni veljavna."_s)) },
    };
    for (const auto &item : cases) {
        cloud.outcome = item.outcome;
        flow.manageFloorLevels();
        // An empty list differs from the three open levels, so each round gets as far as the
        // cloud, where the chosen outcome decides the result.
        dialogs.floorAnswer(QList<KorvaneFloorLevel>{});
        // The round must be over before the next one changes the outcome on the same cloud.
        ASSERT_TRUE(settled());
        EXPECT_EQ(page.status, item.status);
        EXPECT_TRUE(page.error);
    }
    // Both attempts reached the cloud, so a failed publish doesn't block the next one.
    EXPECT_EQ(cloud.published.size(), 2);
}

TEST_F(FloorLevelsFlowTest, PageChangeDuringTheDialogPublishesNothing)
{
    flow.manageFloorLevels();
    page.openPackage(*page.shown); // reopened by synchronisation: another package object
    // This answer differs from the open list and would normally be published, so only the changed
    // page can be what stops it. It is dropped without a status message.
    dialogs.floorAnswer(QList<KorvaneFloorLevel>{});
    QCoreApplication::processEvents();
    EXPECT_TRUE(writer.bases.isEmpty());
    EXPECT_EQ(page.statusChanges, 0);
    EXPECT_FALSE(page.busy);
}

} // namespace
} // namespace korvane
