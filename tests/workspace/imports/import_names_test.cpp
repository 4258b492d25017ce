/*
 * Checks the naming rules for imported floor plans and floor levels on plain values, then the
 * choice of a target space and level through ImportFixture. The choices answer through callbacks,
 * so those tests store the answer in a local and also read the fake dialogs' counters to see
 * whether the user would have been asked.
 */
#include "workspace/imports/import_names.h"

#include "import_fixture.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ImportNames, FloorPlanNamesDropTheLastExtension)
{
    // The extension goes first, then the outer spaces, and the result is cut to 80 characters.
    // ".pdf" leaves nothing, so it gets the default name.
    const struct
    {
        QString fileName;
        QString name;
    } cases[] = {
        { QStringLiteral(".pdf"), QStringLiteral("Tloris") },
        { QStringLiteral("a.b.pdf"), QStringLiteral("a.b") },
        { QStringLiteral("  Pritličje .png"), QStringLiteral("Pritličje") },
        { QStringLiteral("noextension"), QStringLiteral("noextension") },
        { QString(100, QLatin1Char('x')) + QStringLiteral(".dxf"), QString(80, QLatin1Char('x')) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        EXPECT_EQ(floorPlanCaptureName(c.fileName), c.name);
    }
}

TEST(ImportNames, LevelsAreComparedTrimmedWithoutCase)
{
    KorvaneProject project;
    project.floorLevels = { { QStringLiteral("a"), QStringLiteral(" Klet"), 0 } };
    EXPECT_TRUE(hasFloorLevelNamed(project, QStringLiteral("KLET  ")));
    EXPECT_FALSE(hasFloorLevelNamed(project, QStringLiteral("Klet 2")));
}

TEST(ImportNames, NewLevelsComeAfterTheOthers)
{
    KorvaneProject project;
    // The number passed in becomes the id, so 42 gives "floor-42"; the name is trimmed and the
    // first level gets order 0.
    EXPECT_EQ(newFloorLevel(project, QStringLiteral(" Klet "), 42),
        (KorvaneFloorLevel{ QStringLiteral("floor-42"), QStringLiteral("Klet"), 0 }));
    project.floorLevels = { { QStringLiteral("a"), QStringLiteral("A"), 0 },
        { QStringLiteral("b"), QStringLiteral("B"), 1 } };
    // Orders 0 and 1 are taken, so the next level gets 2.
    EXPECT_EQ(newFloorLevel(project, QStringLiteral("C"), 43).sortOrder, 2);
}

TEST(ImportChoices, TheOnlySpaceIsChosenWithoutADialog)
{
    testing::ImportFixture f(1);
    std::optional<QString> chosen;
    f.choices.chooseTargetSpace(f.package(), [&](std::optional<QString> id) { chosen = id; });
    EXPECT_EQ(chosen, QStringLiteral("space-1"));
    EXPECT_EQ(f.dialogs.floorPlanSpaceDialogs, 0);

    f.package().spaces.clear();
    // The preset value shows that the callback ran: without a call, chosen would not become empty.
    chosen = QStringLiteral("unset");
    f.choices.chooseTargetSpace(f.package(), [&](std::optional<QString> id) { chosen = id; });
    EXPECT_EQ(chosen, std::nullopt);
}

TEST(ImportChoices, AProjectWithoutLevelsAsksForTheFirstOnesName)
{
    testing::ImportFixture f;
    f.dialogs.names.append(QStringLiteral("   "));
    std::optional<FloorLevelForImport> chosen;
    // An empty level is also the starting value of chosen, so a separate flag proves that the
    // callback was called.
    bool answered = false;
    f.choices.chooseFloorLevelForImport(f.package().project, [&](auto level) {
        chosen = level;
        answered = true;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(chosen) << "a blank name is none";
    EXPECT_EQ(f.dialogs.nameDialogs, 1);
    EXPECT_TRUE(f.dialogs.shownLevels.isEmpty()) << "no level dialog without levels";
}

} // namespace
} // namespace korvane
