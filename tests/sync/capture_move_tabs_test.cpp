// The tabs a settled photo move leaves behind, on the real page: only inactive tabs of the two
// projects that hold nothing unsent close; the active tab, one with work in progress, a
// team-shared tab and other projects' tabs stay, and nothing closes for another account or
// while the page is busy.
#include "cloud_sync_fakes.h"
#include "editing/edit_controller.h"
#include "shell/page/page_status.h"
#include "sync/tabs/capture_move_tabs.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

namespace korvane::capture_move_tabs_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

struct MoveTabsPage : SyncPageFixture
{
    MoveTabsPage()
    {
        make();
        answerLoad(0, syncLibrary({ u"izvor"_s, u"cilj"_s, u"drugo"_s }, u"ana"_s));
    }

    // A tab of Ana's cloud project `projectId` titled `title`; with an unsent edit when told.
    std::shared_ptr<PageTab> addTab(
        const QString &title, const QString &projectId, bool unsent = false, bool shared = false)
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.id = projectId;
        auto tab = std::make_shared<PageTab>();
        tab->id = title; // the strip tells its entries apart by id
        tab->title = title;
        tab->view.package = package;
        tab->view.cloudProjectId = projectId;
        tab->view.cloudOwnerId = u"ana"_s;
        if (unsent) {
            tab->view.editors.insert(u"p1"_s,
                std::make_shared<ViewerEditController>(
                    MeasurementDocument::createEmpty(u"p1"_s, Instant{}), QString(64, u'a'), 640,
                    480, true));
        }
        if (shared) {
            ViewerTeamSharedProject project;
            project.teamId = u"ekipa"_s;
            project.project = { u"ana"_s, projectId, title, std::nullopt };
            tab->view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                project, dir.filePath(u"skupni.korvane"_s), QString());
        }
        page->tabs().tabs().append(tab);
        return tab;
    }

    void show(int index)
    {
        page->tabs().setActiveIndex(index);
        page->tabs().setShowingHome(false);
        page->tabs().view() = page->tabs().tabs().at(index)->view;
    }

    QStringList titles() const
    {
        QStringList titles;
        for (const auto &tab : page->tabs().tabs()) {
            titles.append(tab->title);
        }
        return titles;
    }

    void close(const QString &ownerId)
    {
        ASSERT_TRUE(
            waitFor(closeInactiveCaptureMoveTabs(*page, ownerId, { u"izvor"_s, u"cilj"_s })));
        settleSync();
    }
};

TEST(CaptureMoveTabs, OnlyInactiveTabsOfBothProjectsWithNothingUnsentClose)
{
    MoveTabsPage page;
    page.addTab(u"izvor"_s, u"izvor"_s);
    page.addTab(u"izvor z risbo"_s, u"izvor"_s, true);
    page.addTab(u"izvor v ekipi"_s, u"izvor"_s, false, true);
    page.addTab(u"drugo"_s, u"drugo"_s);
    page.addTab(u"cilj"_s, u"cilj"_s);
    page.addTab(u"izvor prikazan"_s, u"izvor"_s);
    page.show(5);
    const QStringList all = page.titles();

    page.close(u"bojan"_s);
    EXPECT_EQ(page.titles(), all) << "another account";
    page.page->status().holdBusy({ PageBusyHolder::Kind::captureMove, 1 });
    page.close(u"ana"_s);
    EXPECT_EQ(page.titles(), all) << "busy";
    page.page->status().releaseBusy({ PageBusyHolder::Kind::captureMove, 1 });

    page.close(u"ana"_s);
    EXPECT_EQ(page.titles(),
        QStringList({ u"izvor z risbo"_s, u"izvor v ekipi"_s, u"drugo"_s, u"izvor prikazan"_s }));
    EXPECT_EQ(
        page.page->tabs().tabs().at(page.page->tabs().activeIndex())->title, u"izvor prikazan"_s);
}

} // namespace
} // namespace korvane::capture_move_tabs_test
