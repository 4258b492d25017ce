/*
 * Checks which breadcrumbs the project header offers in each state, which of them act, and what a
 * click or key press calls. The item list is tested on its own through keysOf(), and the built
 * widgets are found by object name. The callbacks made in inputs() write to the fixture's log, so
 * a test reads the calls and their order from one list. A last test covers the header for a
 * standalone photo.
 */
#include "shell/chrome/project_header.h"

#include "chrome_records.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

class ProjectHeaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    // The callbacks hold this fixture's pointer, so a header built from these inputs must not be
    // used after the test ends. Callers change their own copy before they build a header.
    ProjectHeaderInputs inputs()
    {
        ProjectHeaderInputs inputs;
        inputs.package = headerPackage();
        inputs.captureCount = 1;
        inputs.selectedCapture = inputs.package.captures.first();
        inputs.onToggleGrid = [this] { log.append(u"grid"_s); };
        inputs.onShowLibrary = [this] { log.append(u"library"_s); };
        inputs.onShowProjectOverview = [this] { log.append(u"project"_s); };
        inputs.onShowFloorOverview = [this](const QString &id) { log.append(u"floor "_s + id); };
        return inputs;
    }

    QStringList log;
};

QStringList keysOf(const QList<ViewerBreadcrumbItem> &items)
{
    QStringList keys;
    // A trailing plus marks an item that has an action, so one comparison covers presence, order
    // and clickability.
    for (const ViewerBreadcrumbItem &item : items) {
        keys.append(item.key + (item.action ? u"+"_s : u""_s));
    }
    return keys;
}

TEST_F(ProjectHeaderTest, busyLocksTheLibraryAndAStructurePublishKeepsNavigation)
{
    ProjectHeaderInputs busy = inputs();
    busy.libraryLocked = true;
    EXPECT_EQ(keysOf(projectBreadcrumbItems(busy)),
        (QStringList{ u"viewer-breadcrumb-home"_s, u"viewer-breadcrumb-projects"_s,
            u"viewer-breadcrumb-project+"_s, u"viewer-breadcrumb-floor+"_s,
            u"viewer-breadcrumb-capture"_s }));
    ProjectHeader header(busy);
    EXPECT_TRUE(header.findChild<QToolButton *>(u"viewer-project-grid-toggle"_s)->isEnabled());
    EXPECT_FALSE(header.findChild<QToolButton *>(u"viewer-breadcrumb-home"_s)->isEnabled());

    // The second lock also takes the actions from project and floor; the crumbs stay in place,
    // only without their plus.
    busy.navigationLocked = true;
    EXPECT_EQ(keysOf(projectBreadcrumbItems(busy)),
        (QStringList{ u"viewer-breadcrumb-home"_s, u"viewer-breadcrumb-projects"_s,
            u"viewer-breadcrumb-project"_s, u"viewer-breadcrumb-floor"_s,
            u"viewer-breadcrumb-capture"_s }));
    ProjectHeader locked(busy);
    EXPECT_FALSE(locked.findChild<QToolButton *>(u"viewer-project-grid-toggle"_s)->isEnabled());
}

TEST_F(ProjectHeaderTest, unknownFloorShowsNoFloorCrumb)
{
    // Two ways to have no floor: no id at all, and an id that the package's floor list does not
    // hold.
    for (const std::optional<QString> &floor :
        { std::optional<QString>(), std::optional(u"gone"_s) }) {
        ProjectHeaderInputs withoutFloor = inputs();
        withoutFloor.selectedCapture->capture.floorLevelId = floor;
        EXPECT_FALSE(
            keysOf(projectBreadcrumbItems(withoutFloor)).contains(u"viewer-breadcrumb-floor+"_s));
    }
    ProjectHeaderInputs withFloor = inputs();
    // Index 3 is the floor, after home, projects and project. Its action passes the floor's id on,
    // hence "floor ground" in the log.
    projectBreadcrumbItems(withFloor).at(3).action();
    EXPECT_EQ(log, QStringList{ u"floor ground"_s });
}

TEST_F(ProjectHeaderTest, inTheGridTheProjectCrumbIsLastBoldAndClickable)
{
    ProjectHeaderInputs grid = inputs();
    grid.selectedCapture.reset();
    grid.gridShown = true;
    ProjectHeader header(grid);
    auto *project = header.findChild<QToolButton *>(u"viewer-breadcrumb-project"_s);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->isEnabled());
    EXPECT_TRUE(project->font().bold());
    auto *toggle = header.findChild<QToolButton *>(u"viewer-project-grid-toggle"_s);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), u"Pogled fotografije"_s);
    project->click();
    toggle->click();
    EXPECT_EQ(log, (QStringList{ u"project"_s, u"grid"_s }));
    // Crumbs take the focus and work with Enter too.
    EXPECT_EQ(project->focusPolicy(), Qt::StrongFocus);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(project, &enter);
    // The entry before was the grid click, so a project entry at the end can only come from the
    // key, and size 3 shows that it fired once.
    EXPECT_EQ(log.last(), u"project"_s);
    EXPECT_EQ(log.size(), 3);
}

TEST_F(ProjectHeaderTest, standalonePhotoShowsItsFileNameAndSize)
{
    // Mixed separators: the name is what follows the last one of either kind. The size comes from
    // the capture record, as the test creates no such file.
    StandaloneImageHeader header(u"C:\\Slike/dom\\Kopalnica.jpg"_s,
        headerPackage().captures.first(), false, [this] { log.append(u"library"_s); });
    EXPECT_EQ(header.findChild<QLabel *>(u"viewer-breadcrumb-standalone-image"_s)->text(),
        u"Kopalnica.jpg"_s);
    EXPECT_EQ(
        header.findChild<QLabel *>(u"viewer-standalone-image-size"_s)->text(), u"4032×3024"_s);
}

} // namespace
} // namespace korvane
