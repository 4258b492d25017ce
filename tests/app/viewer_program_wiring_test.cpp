/*
 * Checks that the program's wiring really puts into each seam what the seam table says. The
 * fixture builds the wiring, start-up environment, page services, page and workspace seams once
 * per test; probes then read the class or presence of what sits in a slot, and the first test
 * compares these with the table in both directions. Further tests use the same built page and
 * seams to check behaviour: the icon catalog, measured markers and draft scopes. Presence is all
 * that a plain function slot can show, so such a slot is compared less strictly than an object.
 */
#include "app/wiring/viewer_program_wiring.h"
#include "cloud/screens/viewer_cloud_inbox_sources.h"
#include "cloud/screens/window/viewer_cloud_inbox_page.h"
#include "home/page_home.h"
#include "host/host_instance.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"
#include "model/viewer_tarnel_door_plan.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_lifecycle.h"
#include "shell/page/page_services.h"
#include "shell/page/page_stores.h"
#include "shell/page/page_tab.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/update/viewer_update_service.h"
#include "shell/viewer_startup.h"
#include "sync/page/page_cloud_sync.h"
#include "transfer/structure/viewer_cloud_library_view.h"
#include "workspace/korvane_workspace_controller.h"

#include "editing/drafts/viewer_draft_store.h"
#include "workspace/capture_source_reader.h"
#include "workspace/composition/workspace_export_review.h"
#include "workspace/composition/workspace_floor_plans.h"
#include "workspace/composition/workspace_photo_actions.h"
#include "workspace/composition/workspace_review_controller.h"
#include "workspace/imports/cloud_import_gateway.h"
#include "workspace/workspace_floor_plan_destination_picker.h"
#include "workspace/workspace_floor_plan_marker_dialog.h"
#include "workspace/workspace_floor_plan_targets.h"
#include "workspace/workspace_seams.h"
#include "workspace/workspace_structure_edits.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// What a probe finds in a function slot: something, of a class no one can ask.
const QString filled = u"filled"_s;

// The class of an object as the program made it, without its namespaces, as the table names it;
// empty for none.
template <typename T>
QString classOf(const T *object)
{
    if (!object) {
        return {};
    }
    // With a polymorphic object behind the pointer, typeid gives the class it was made as, not the
    // class of the pointer, so an interface pointer still names its provider.
    const char *mangled = typeid(*object).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. On failure
    // it gives null, and the raw name is used instead.
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // Keeps what follows the last "::", so "korvane::PageHome" becomes "PageHome", the form the
    // table's provider column uses.
    return QString::fromLatin1(status == 0 ? name.get() : mangled).section(u"::"_s, -1);
}

// The class of a seam's provider; empty for the interface's own do-nothing form, named `base`.
template <typename T>
QString providerOf(const std::shared_ptr<T> &seam, const QString &base)
{
    // An empty pointer and an object of exactly the base class both end as an empty text. A
    // library seam holding a plain "HomeCloudLibrary" therefore counts as not wired, while a class
    // derived from it is reported by its own name.
    const QString name = classOf(seam.get());
    return name == base ? QString() : name;
}

// Tests a function slot without calling it. The marker "filled" tells the table test that
// something is there but that its class can't be compared.
template <typename Function>
QString filledIf(const Function &function)
{
    return function ? filled : QString();
}

// The program's services built as main builds them, over folders of its own and a host
// instance of its own; the program's page is made from them, offscreen.
class ProgramWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The wiring gets this host as a plain pointer, so the host is made first and, by the
        // order of the members, destroyed after it.
        host = std::make_unique<HostInstance>(QStringList(),
            HostInstanceOptions{ .programPath = folder.filePath(u"korvane_viewer"_s),
                .folder = folder.filePath(u"host"_s) });
        wiring = std::make_unique<ViewerProgramWiring>(
            AppPaths(PathPolicy::portable(), folder.filePath(u"data"_s)), host.get());
        // Start-up begins from an empty environment, so whatever the probes find in startUp was
        // put there by the wiring.
        startUp = wiring->startUp(ViewerStartupEnvironment());
        services = wiring->pageServices();
        // The page is made from the services before the workspace seams are filled; probes for
        // objects the page holds ask this page, not the factories.
        page = std::make_unique<KorvaneViewerPage>(ViewerPageInputs(), services);
        // One call gives two results: it fills the seams passed in and returns the factories that
        // belong to the window.
        window = wiring->fillWorkspace(seams);
    }

    // Reset by hand because the seams and the window wiring are declared after the page and would
    // otherwise be destroyed before it.
    void TearDown() override { page.reset(); }

    // What fills each seam of the table, found in the program as built.
    std::map<QString, std::function<QString()>> probes()
    {
        // Keyed by the seam's name exactly as the table writes it; a differing spelling fails the
        // table test from both sides. The probes are lambdas that read the fixture when called, so
        // the map has to be used while the fixture's page and wiring live.
        return {
            { u"ViewerStartupEnvironment::initializeCloud"_s,
                [this] { return filledIf(startUp.initializeCloud); } },
            // The cloud service that start-up makes gets its team service there.
            { u"ViewerCloudService::teamGateway"_s,
                [this] { return filledIf(startUp.initializeCloud); } },
            { u"ViewerStartupEnvironment::updateService"_s,
                [this] {
                    // The factory is called just to learn the class of its product; the name is
                    // copied into a QString before the returned pointer object goes away.
                    return startUp.updateService ? classOf(startUp.updateService().get())
                                                 : QString();
                } },
            { u"ViewerStartupEnvironment::iconCatalog"_s,
                [this] { return filledIf(startUp.iconCatalog); } },
            { u"ViewerStartupEnvironment::hostWindow"_s,
                [this] { return filledIf(startUp.hostWindow); } },

            { u"PageServices::settingsStore"_s, [this] { return made(services.settingsStore); } },
            { u"PageServices::draftStore"_s, [this] { return made(services.draftStore); } },
            { u"PageServices::recentFilesStore"_s,
                [this] { return made(services.recentFilesStore); } },
            { u"PageServices::cardDatesStore"_s,
                [this] { return made(services.cardDatesStore, folder.filePath(u"dates"_s)); } },
            { u"PageServices::homeSectionStore"_s,
                [this] {
                    // This factory takes a second argument besides its folder, which made() passes
                    // on unchanged.
                    return made(
                        services.homeSectionStore, folder.filePath(u"sections"_s), u"dev"_s);
                } },
            { u"PageServices::projectCoverStore"_s,
                [this] { return made(services.projectCoverStore); } },
            { u"PageServices::teamNotificationStore"_s,
                [this] {
                    return made(services.teamNotificationStore, folder.filePath(u"news"_s));
                } },
            { u"PageServices::fileDialog"_s,
                [this] { return classOf(services.fileDialog.get()); } },
            { u"ViewerSettingsDialogExtras::adminConsoleEntry"_s,
                [this] { return entryOf(wiring->pageWiring().settingsExtras.adminConsoleEntry); } },
            { u"ViewerSettingsDialogExtras::appInvitationEntry"_s,
                [this] {
                    // The settings extras are read from the wiring's page part, since they are not
                    // fields of PageServices.
                    return entryOf(wiring->pageWiring().settingsExtras.appInvitationEntry);
                } },
            { u"ViewerWiring::accountDetailsAdminEntry"_s,
                [this] { return entryOf(wiring->pageWiring().accountDetailsAdminEntry); } },
            { u"ViewerWiring::manageMemberAccount"_s,
                [this] { return filledIf(wiring->pageWiring().manageMemberAccount); } },
            { u"PageServices::showAbout"_s, [this] { return filledIf(services.showAbout); } },
            { u"PageServices::showSettings"_s, [this] { return filledIf(services.showSettings); } },
            { u"ViewerSettingsDialogExtras::winterPreview"_s,
                [this] { return filledIf(wiring->pageWiring().settingsExtras.winterPreview); } },
            { u"PageServices::showDataSync"_s, [this] { return filledIf(services.showDataSync); } },
            { u"PageServices::iconCatalogOf"_s,
                [this] { return filledIf(services.iconCatalogOf); } },
            { u"PageServices::workspace"_s,
                [this] { return services.workspace ? classOf(&page->workspace()) : QString(); } },
            { u"CloudSyncParts::pendingMoves"_s,
                [this] {
                    // The second argument names the do-nothing class. If the part found has
                    // exactly that class, the probe gives an empty text, as it would for a missing
                    // part.
                    return syncPart(&CloudSyncParts::pendingMoves, u"CloudPendingMoves"_s);
                } },
            { u"CloudSyncParts::inbox"_s,
                [this] { return syncPart(&CloudSyncParts::inbox, u"CloudInboxSync"_s); } },
            { u"CloudSyncParts::headRefresh"_s,
                [this] { return syncPart(&CloudSyncParts::headRefresh, u"CloudHeadRefresh"_s); } },
            { u"CloudSyncParts::drafts"_s,
                [this] { return syncPart(&CloudSyncParts::drafts, u"CloudDraftSync"_s); } },
            { u"CloudSyncParts::linkedStructure"_s,
                [this] {
                    return syncPart(&CloudSyncParts::linkedStructure, u"CloudLinkedStructure"_s);
                } },
            { u"CloudSyncParts::teams"_s,
                [this] { return syncPart(&CloudSyncParts::teams, u"CloudTeamProjects"_s); } },
            { u"CloudSyncParts::invitations"_s,
                [this] {
                    return syncPart(&CloudSyncParts::invitations, u"CloudTeamInvitations"_s);
                } },
            { u"CloudSyncParts::home"_s,
                [this] { return syncPart(&CloudSyncParts::home, u"CloudHomeState"_s); } },
            { u"CloudSyncParts::pictures"_s,
                [this] { return syncPart(&CloudSyncParts::pictures, u"CloudProjectPictures"_s); } },
            { u"CloudSyncParts::reporter"_s,
                [this] {
                    // The same rule holds for the reporter: a plain CloudInstallationReporter
                    // reads as not wired.
                    return syncPart(&CloudSyncParts::reporter, u"CloudInstallationReporter"_s);
                } },
            { u"PageServices::cloudSync"_s,
                [this] { return services.cloudSync ? classOf(&page->cloudSync()) : QString(); } },
            { u"HomeScreenSeams::library"_s,
                [this] { return providerOf(homeSeams().library, u"HomeCloudLibrary"_s); } },
            { u"HomeScreenSeams::actions"_s,
                [this] { return providerOf(homeSeams().actions, u"HomeCloudActions"_s); } },
            { u"HomeScreenSeams::pictures"_s,
                [this] { return providerOf(homeSeams().pictures, u"HomeCardPictures"_s); } },
            { u"HomeScreenSeams::inbox"_s,
                [this] { return providerOf(homeSeams().inbox, u"HomeInboxGrouping"_s); } },
            { u"HomeScreenSeams::teams"_s,
                [this] { return providerOf(homeSeams().teams, u"HomeTeams"_s); } },
            { u"HomeScreenSeams::historyCloud"_s,
                [this] { return filledIf(homeSeams().historyCloud); } },
            { u"HomeScreenSeams::winterWelcome"_s,
                [this] { return filledIf(homeSeams().winterWelcome); } },
            { u"PageServices::home"_s,
                [this] { return services.home ? classOf(&page->home()) : QString(); } },
            { u"PageServices::teams"_s, [this] { return filledIf(services.teams); } },
            { u"PageServices::installation"_s,
                [this] {
                    // The slot is checked before the page is asked, so a page's own fallback
                    // object can't be taken for a wired one. The class then comes from the object
                    // the page really uses.
                    return services.installation ? classOf(&page->installation()) : QString();
                } },
            { u"PageServices::review"_s, [this] { return filledIf(services.review); } },
            { u"PageServices::sibling"_s,
                [this] { return services.sibling ? classOf(&page->sibling()) : QString(); } },
            { u"PageServices::windowChannels"_s,
                [this] {
                    return services.windowChannels ? classOf(&page->windowChannels()) : QString();
                } },

            { u"KorvaneWorkspaceSeams::archive"_s,
                [this] { return classOf(seams.archive.get()); } },
            { u"KorvaneWorkspaceSeams::homeSections"_s,
                [this] { return classOf(seams.homeSections.get()); } },
            { u"KorvaneWorkspaceSeams::measuredAnchors"_s,
                [this] { return classOf(seams.measuredAnchors.get()); } },
            { u"KorvaneWorkspaceSeams::floorPlans"_s,
                [this] { return classOf(seams.floorPlans.get()); } },
            { u"KorvaneWorkspaceSeams::floorPlanTargets"_s,
                [this] { return classOf(seams.floorPlanTargets.get()); } },
            { u"KorvaneWorkspaceSeams::floorPlanMarkerDialog"_s,
                [this] { return classOf(seams.floorPlanMarkerDialog.get()); } },
            { u"KorvaneWorkspaceSeams::floorPlanDestinationPicker"_s,
                [this] { return classOf(seams.floorPlanDestinationPicker.get()); } },
            { u"KorvaneWorkspaceSeams::layoutParts"_s,
                [this] { return filledIf(seams.layoutParts); } },
            { u"KorvaneWorkspaceSeams::annotatedThumbnails"_s,
                [this] { return filledIf(seams.annotatedThumbnails); } },
            { u"KorvaneWorkspaceSeams::photoActions"_s,
                [this] { return classOf(seams.photoActions.get()); } },
            { u"ReviewCloudFacts"_s, [this] { return filledIf(window.reviewCloud); } },
            { u"KorvaneWorkspaceSeams::reviewController"_s,
                [this] { return classOf(seams.reviewController.get()); } },
            { u"KorvaneWorkspaceSeams::review"_s, [this] { return classOf(seams.review.get()); } },
            { u"KorvaneWorkspaceSeams::exportReview"_s,
                [this] { return classOf(seams.exportReview.get()); } },
            { u"KorvaneWorkspaceSeams::structureEdits"_s,
                [this] { return classOf(seams.structureEdits.get()); } },
            { u"ViewerCloudLibraryView"_s,
                [this] {
                    // Makes a library view for the fixture's page and drops it after reading its
                    // class; an empty factory gives an empty text.
                    return window.cloudLibrary ? classOf(window.cloudLibrary(*page).get())
                                               : QString();
                } },
            { u"ViewerCloudInboxOptions::page"_s,
                [this] {
                    // The sources are declared before the page widget is made, so they outlive the
                    // temporary widget that was given them. They are built over a null pointer,
                    // which is enough for asking the class.
                    ViewerCloudInboxSources sources(nullptr);
                    return window.cloudInboxPage
                        ? classOf(window.cloudInboxPage(*page, sources).get())
                        : QString();
                } },
            { u"CloudImportGateway"_s,
                [this] {
                    return window.cloudImports ? classOf(window.cloudImports(*page).get())
                                               : QString();
                } },
            { u"KorvaneWorkspaceSeams::showCloudProjects"_s,
                [this] { return filledIf(seams.showCloudProjects); } },
            { u"KorvaneWorkspaceSeams::showAccountDetails"_s,
                [this] { return filledIf(seams.showAccountDetails); } },
            { u"KorvaneWorkspaceSeams::showSharedProjects"_s,
                [this] { return filledIf(seams.showSharedProjects); } },
            { u"KorvaneWorkspaceSeams::showTeams"_s, [this] { return filledIf(seams.showTeams); } },
            { u"KorvaneWorkspaceSeams::saveCloudPhotoLocally"_s,
                [this] { return filledIf(seams.saveCloudPhotoLocally); } },
            { u"KorvaneWorkspaceSeams::setCloudPhotoArchived"_s,
                [this] { return filledIf(seams.setCloudPhotoArchived); } },
            { u"KorvaneWorkspaceSeams::archiveGridCaptures"_s,
                [this] { return filledIf(seams.archiveGridCaptures); } },
        };
    }

    // The class of a part of the page's cloud synchronisation; empty for the interface's own
    // do-nothing form, which stands for a part that is not given.
    template <typename Part>
    QString syncPart(std::shared_ptr<Part> CloudSyncParts::*member, const QString &unwired) const
    {
        // A page without cloud synchronisation gives an empty text, the same answer as an unwired
        // part.
        PageCloudSync *sync = PageCloudSync::of(*page);
        // The member pointer picks which shared pointer of the parts to read, so one helper serves
        // parts of different types.
        const QString found = sync ? classOf((sync->parts().*member).get()) : QString();
        return found == unwired ? QString() : found;
    }

    // The seams the page's home library was made with.
    const HomeScreenSeams &homeSeams() const
    {
        // The function returns a reference, so the stand-by for a page without a home must outlive
        // the call. Its seams are default ones, which the probes then judge like any others.
        static const HomeScreenSeams none;
        const PageHome *home = PageHome::of(*page);
        return home ? home->seams() : none;
    }

    // The class of the widget a settings entry's factory makes without a cloud service; empty
    // when there is no factory.
    template <typename Factory>
    static QString entryOf(const Factory &factory)
    {
        // An empty factory must be caught here, as calling an empty std::function throws.
        if (!factory) {
            return {};
        }
        // The entry is made without a parent, so this pointer owns it and deletes it once its
        // class is read.
        std::unique_ptr<QWidget> entry(invokeEntry(factory));
        return classOf(entry.get());
    }
    static QWidget *invokeEntry(const std::function<QWidget *(ViewerCloudGateway *)> &factory)
    {
        // The two overloads let entryOf serve both factory shapes; the factory's own signature
        // decides which one is called.
        return factory(nullptr);
    }
    static QWidget *invokeEntry(
        const std::function<QWidget *(ViewerCloudGateway *, WinterPreviewAction *)> &factory)
    {
        // The winter preview action is passed as null too, as the probe needs the widget's class
        // and not a working entry.
        return factory(nullptr, nullptr);
    }

    // The class of what a store factory makes; empty when there is no factory.
    template <typename Factory, typename... Arguments>
    static QString made(const Factory &factory, Arguments... arguments)
    {
        // The product lives until the end of this expression, long enough for classOf to copy its
        // name. Stores that take a folder get one inside the temporary folder, so making them
        // stays within the fixture.
        return factory ? classOf(factory(arguments...).get()) : QString();
    }

    // Members are destroyed in reverse order, so the folder outlasts the host, and the host
    // outlasts the wiring that points to it.
    QTemporaryDir folder;
    std::unique_ptr<HostInstance> host;
    std::unique_ptr<ViewerProgramWiring> wiring;
    ViewerStartupEnvironment startUp;
    PageServices services;
    std::unique_ptr<KorvaneViewerPage> page;
    KorvaneWorkspaceSeams seams;
    // Holds the window-level factories returned by fillWorkspace; it is not a window itself.
    ViewerWiring window;
};

// Goes over the table and the probes in turn, because either may have an entry the other lacks: a
// new table row needs a probe here, and a probe needs a row.
TEST_F(ProgramWiringTest, EverySeamHoldsWhatTheTableSays)
{
    const auto found = probes();
    QStringList notWired;
    for (const ViewerSeam &row : viewerProgramSeams()) {
        SCOPED_TRACE(row.seam.toStdString());
        const auto probe = found.find(row.seam);
        ASSERT_NE(probe, found.end()) << "the test has no probe for this seam";
        // Collected in table order, one entry for each unwired row, because the comparison near
        // the end depends on both order and count.
        if (!row.isWired()) {
            notWired.append(row.seam);
        }
    }
    for (const auto &[seam, probe] : found) {
        SCOPED_TRACE(seam.toStdString());
        // The last row of a seam gives what it finally holds (a provider may wrap another).
        const ViewerSeam *last = nullptr;
        // The loop runs on after a match, so a later row replaces an earlier one. With rows naming
        // provider A and then B for one seam, the probe is compared with B.
        for (const ViewerSeam &row : viewerProgramSeams()) {
            if (row.seam == seam) {
                last = &row;
            }
        }
        ASSERT_NE(last, nullptr) << "the table has no row for this seam";
        const std::string holds = probe().toStdString();
        // An unwired row demands an empty answer, so a seam that was filled without updating the
        // table fails here.
        if (!last->isWired()) {
            EXPECT_EQ(holds, "") << "the table says not wired";
        } else if (holds.empty()) {
            // Reported apart from the comparison below, so that a wired row with an empty slot
            // gets its own message, whether the slot holds an object or a function.
            ADD_FAILURE() << "holds nothing, but the table says " << last->provider.toStdString();
        } else if (holds != filled.toStdString()) {
            // Reached just for probes that found a class. The answer "filled" passes without a
            // comparison, so a wrong provider name on a function slot is not noticed here.
            EXPECT_EQ(holds, last->provider.toStdString());
        }
    }
    // Checks the table's own summary against the rows walked above; the next line then demands
    // that the list is empty, so a single unwired row fails the test.
    EXPECT_EQ(viewerSeamsNotWired(), notWired);
    EXPECT_TRUE(notWired.isEmpty()) << "not wired: " << notWired.join(u", "_s).toStdString();
}

// The page made inside the app's icon catalog host takes the catalog the host publishes, which
// its exports draw with.
TEST_F(ProgramWiringTest, ThePageTakesTheIconCatalogPublishedAroundIt)
{
    // The page starts without a parent, so there is no host around it to take a catalog from.
    EXPECT_EQ(page->lifecycle().iconCatalog(), nullptr);
    ViewerIconCatalogHost host(nullptr);
    // Giving the page a parent inside the host's scope is what makes it find the catalog; nothing
    // is passed to the page directly.
    page->setParent(host.scope());
    EXPECT_NE(host.controller(), nullptr);
    EXPECT_EQ(page->lifecycle().iconCatalog(), host.controller());
    // A Qt parent deletes its children, while the fixture's pointer also owns this page. It is
    // taken out before the host leaves scope, so that it is deleted once, in TearDown.
    page->setParent(nullptr);
}

// A measure marker of a sibling floor plan whose linked photo holds a measurement is measured
// for the program's workspace, so every view marks it checked.
TEST_F(ProgramWiringTest, TheWorkspaceFindsAMeasuredSiblingMarker)
{
    KorvaneCapture plan;
    plan.id = u"plan"_s;
    plan.projectId = u"hisa"_s;
    plan.kind = KorvaneCaptureKind::floorPlan;
    plan.document = MeasurementDocument::createEmpty(plan.id, Instant{});
    ViewerTarnelDoorPlan markers;
    // The marker's id "m1" is what the photo's context refers to below; its label "M1" is just
    // text and differs in case.
    markers.doors << ViewerTarnelDoor::fromJson(Json{
        { "id", "m1" }, { "label", "M1" }, { "kind", "measure" }, { "x", 0.5 }, { "y", 0.5 } });
    plan.tarnelDoorPlan = markers;
    KorvaneCapture photo;
    photo.id = u"photo"_s;
    photo.projectId = u"hisa"_s;
    photo.document = MeasurementDocument::createEmpty(photo.id, Instant{});
    // Links the photo to the plan by capture id "plan" and to the marker by id "m1"; both captures
    // also share the project "hisa".
    photo.floorPlanContext =
        KorvaneFloorPlanContext{ u"plan"_s, NormalizedPoint{ 0.5, 0.5 }, u"m1"_s, std::nullopt };
    const WorkspaceMeasuredAnchors &anchors = *seams.measuredAnchors;
    // The link alone is not enough: the photo's document has no lines yet, so no marker counts as
    // measured.
    EXPECT_TRUE(anchors.measuredAnchorIds({ plan, photo }, plan).isEmpty()) << "nothing entered";

    MeasurementLine line;
    line.id = u"l1"_s;
    line.start = { 0.1, 0.1 };
    line.end = { 0.9, 0.1 };
    // A length entered by hand, 1200 mm, gives the photo the measurement that the first call
    // missed.
    line.valueMm = 1200;
    line.displayUnit = MeasurementUnit::millimeter;
    line.source = MeasurementSource::manual;
    photo.document.lines = { line };
    // The capture list is built anew for this call, so it carries the photo with its line. The
    // result names the plan's marker, "m1", not the photo or the line.
    EXPECT_EQ(anchors.measuredAnchorIds({ plan, photo }, plan), QSet<QString>{ u"m1"_s });
}

// Follows one tab from holding nothing to holding a package with an owner. The tab is a local
// object, not one of the page's open tabs.
TEST_F(ProgramWiringTest, TheProgramsPageWritesAnOwnedTabsDraftIntoItsJournal)
{
    PageTab tab;
    // With no package in the tab, persisting succeeds because there is nothing to write, and the
    // tab has no draft scope.
    EXPECT_TRUE(page->cloudSync().persistSessionDraft(tab)) << "nothing to keep";
    EXPECT_FALSE(page->cloudSync().draftScope(tab).has_value());
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = u"hisa"_s;
    // The package and the draft's owner are both set before the scope is asked for again; the test
    // does not tell which of them was missing.
    tab.view.package = package;
    tab.view.draftOwnerId = u"ana"_s;
    ASSERT_NE(page->stores().draftStore(), nullptr);
    const std::optional<ViewerDraftScope> scope = page->cloudSync().draftScope(tab);
    // Stops the test before the optional is read, as reading an empty one is undefined.
    ASSERT_TRUE(scope.has_value());
    // The scope must carry the writer id of the page's own store, which ties the tab's draft to
    // this program's journal rather than another writer's.
    EXPECT_EQ(scope->writerId, page->stores().draftStore()->writerId());
}

} // namespace
} // namespace korvane
