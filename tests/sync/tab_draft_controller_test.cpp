// The tabs' drafts on the real page: which draft a tab writes, what it holds, when it is
// written and removed, and a write that fails.
#include "cloud_sync_fakes.h"

#include "editing/edit_controller.h"
#include "model/measurement_document.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tabs.h"
#include "sync/tab_draft_controller.h"
#include "teams/viewer_team_opened_project.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::tab_draft_controller_test {
namespace {

using namespace korvane::testing;

// Drafts in memory that count their writes and fail them while asked to.
class CountingDraftStore : public MemoryViewerDraftStore
{
public:
    struct Counts
    {
        int saves = 0;
        int removals = 0;
        bool failing = false;
    };

    explicit CountingDraftStore(std::shared_ptr<Counts> counts)
        : m_counts(std::move(counts))
    {
    }

    void save(const ViewerEditDraft &draft) override
    {
        if (m_counts->failing) {
            throw std::runtime_error("disk full");
        }
        ++m_counts->saves;
        MemoryViewerDraftStore::save(draft);
    }
    void remove(const ViewerDraftScope &scope) override
    {
        ++m_counts->removals;
        MemoryViewerDraftStore::remove(scope);
    }

private:
    std::shared_ptr<Counts> m_counts;
};

ViewerCapture captureOf(const QString &id)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = u"hisa"_s;
    capture.capture.document = MeasurementDocument::createEmpty(id, Instant{});
    capture.sourcePath = u"/tmp/"_s + id + u".jpg"_s;
    capture.mediaType = u"image/jpeg"_s;
    capture.sha256 = QString(64, u'a');
    return capture;
}

PagePackage packageOf(const QStringList &captureIds)
{
    auto package = std::make_shared<ViewerProjectPackage>();
    package->path = u"/Projekti/Hisa.korvane"_s;
    package->sha256 = QString(64, u'b');
    package->project.id = u"hisa"_s;
    for (const QString &id : captureIds) {
        package->captures.append(captureOf(id));
    }
    return package;
}

std::shared_ptr<ViewerEditController> editorFor(const QString &captureId)
{
    auto editor = std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(captureId, Instant{}), QString(64, u'a'), 640, 480);
    editor->setTool(ViewerEditorTool::select);
    return editor;
}

struct DraftPage : SyncPageFixture
{
    std::shared_ptr<CountingDraftStore::Counts> counts =
        std::make_shared<CountingDraftStore::Counts>();
    std::shared_ptr<TabDraftController> drafts;

    explicit DraftPage(PathPolicy paths = PathPolicy::portable())
    {
        draftStore = [counts = counts] { return std::make_unique<CountingDraftStore>(counts); };
        make();
        drafts = std::make_shared<TabDraftController>(*page, paths);
        sync().parts().drafts = drafts;
    }

    // A tab of Hisa.korvane with captures p1 and p2; `cloud` as the owner's cloud project.
    std::shared_ptr<PageTab> addTab(bool cloud)
    {
        auto tab = std::make_shared<PageTab>();
        tab->path = u"/Projekti/Hisa.korvane"_s;
        tab->view.package = packageOf({ u"p1"_s, u"p2"_s });
        if (cloud) {
            tab->view.cloudProjectId = u"hisa"_s;
            tab->view.cloudOwnerId = u"ana"_s;
        } else {
            tab->view.draftOwnerId = u"ana"_s;
        }
        for (const QString &id : { u"p1"_s, u"p2"_s }) {
            tab->view.editors.insert(id, editorFor(id));
        }
        page->tabs().tabs().append(tab);
        return tab;
    }

    void show(const std::shared_ptr<PageTab> &tab)
    {
        page->tabs().setActiveIndex(int(page->tabs().tabs().indexOf(tab)));
        page->tabs().view() = tab->view;
    }

    std::optional<ViewerEditDraft> stored(const PageTab &tab) const
    {
        return page->stores().draftStore()->load(*drafts->draftScope(tab));
    }
};

void edit(PageTab &tab, const QString &captureId)
{
    ViewerEditController &editor = *tab.view.editors.value(captureId);
    editor.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(editor.addText({ 0.5, 0.5 }, u"Zapis"_s));
}

TEST(TabDraftController, EachTabWritesTheScopeOfItsOwnerProjectAndOrigin)
{
    struct Case
    {
        const char *what;
        PathPolicy paths;
        std::function<void(PageTab &)> change;
        std::optional<ViewerDraftScope> scope; // writer "" stands for the store's
    };
    const QList<Case> cases = {
        { "a cloud tab", PathPolicy::portable(),
            [](PageTab &tab) { tab.view.draftOwnerId.reset(); },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"cloud"_s, {} } },
        { "the edit owner before the cloud owner", PathPolicy::portable(),
            [](PageTab &tab) { tab.view.draftOwnerId = u"bojan"_s; },
            ViewerDraftScope{ u"bojan"_s, u"hisa"_s, u"cloud"_s, {} } },
        { "a local file, its path kept under the portable policy", PathPolicy::portable(),
            [](PageTab &tab) {
                tab.view.cloudProjectId.reset();
                tab.view.cloudOwnerId.reset();
                tab.view.draftOwnerId = u"ana"_s;
            },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"local:/Projekti/Hisa.korvane"_s, {} } },
        { "a local file, lower-cased under the Windows policy", PathPolicy::windows(),
            [](PageTab &tab) {
                tab.view.cloudProjectId.reset();
                tab.view.cloudOwnerId.reset();
                tab.view.draftOwnerId = u"ana"_s;
                tab.path = u"C:/Projekti/Hisa.korvane"_s;
            },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"local:c:\\projekti\\hisa.korvane"_s, {} } },
        { "a tab opened for another writer's draft", PathPolicy::portable(),
            [](PageTab &tab) { tab.draftWriterId = u"okno-2"_s; },
            ViewerDraftScope{ u"ana"_s, u"hisa"_s, u"cloud"_s, u"okno-2"_s } },
        { "no owner", PathPolicy::portable(),
            [](PageTab &tab) {
                tab.view.draftOwnerId.reset();
                tab.view.cloudOwnerId.reset();
            },
            std::nullopt },
        { "no package", PathPolicy::portable(), [](PageTab &tab) { tab.view.package.reset(); },
            std::nullopt },
        { "a team-shared tab", PathPolicy::portable(),
            [](PageTab &tab) {
                tab.view.sharedProject = std::make_shared<ViewerTeamOpenedProject>(
                    ViewerTeamSharedProject{}, u"/tmp/skupni.korvane"_s, u"/tmp/skupni"_s,
                    [] { return QtFuture::makeReadyFuture(); });
            },
            std::nullopt },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        DraftPage draftPage(row.paths);
        const std::shared_ptr<PageTab> tab = draftPage.addTab(true);
        row.change(*tab);
        std::optional<ViewerDraftScope> expected = row.scope;
        if (expected && expected->writerId.isEmpty()) {
            expected->writerId = draftPage.page->stores().draftStore()->writerId();
        }
        EXPECT_EQ(draftPage.drafts->draftScope(*tab), expected);
        EXPECT_EQ(draftPage.page->draftScope(*tab), expected);
    }
}

TEST(TabDraftController, ADraftHoldsTheChangedCapturesAndIsWrittenOncePerChange)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(false);

    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 0) << "nothing changed";
    EXPECT_EQ(draftPage.counts->removals, 0) << "nothing was written to remove";

    edit(*tab, u"p2"_s);
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 1);
    const std::optional<ViewerEditDraft> draft = draftPage.stored(*tab);
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->baseRevisionSha256, QString(64, u'b'));
    ASSERT_EQ(draft->captures.size(), 1);
    const ViewerDraftCapture &capture = draft->captures.first();
    const ViewerEditController &editor = *tab->view.editors.value(u"p2"_s);
    EXPECT_EQ(capture.current.capture.document, editor.document());
    EXPECT_EQ(capture.base.capture.document, editor.cloudDocument());
    EXPECT_EQ(capture.current.sourcePath, u"/tmp/p2.jpg"_s) << "the photo stays";
    EXPECT_EQ(capture.locallySavedDocument, editor.savedDocument());
    EXPECT_FALSE(capture.isNewCapture);

    tab->view.editors.value(u"p2"_s)->undo();
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->removals, 1) << "nothing left: the written draft goes";
    EXPECT_FALSE(draftPage.stored(*tab).has_value());
}

TEST(TabDraftController, ACloudTabKeepsWhatTheCloudHasNotAcknowledged)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(true);
    edit(*tab, u"p1"_s);
    ViewerEditController &editor = *tab->view.editors.value(u"p1"_s);
    editor.markSnapshotSaved(editor.document());
    ASSERT_FALSE(editor.isDirty());

    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    ASSERT_TRUE(draftPage.stored(*tab).has_value());
    EXPECT_EQ(draftPage.stored(*tab)->captures.size(), 1) << "saved here, not in the cloud";

    // A pending upload alone is kept too.
    editor.markCloudSnapshotSaved(editor.document(), std::nullopt, QString(64, u'a'));
    tab->pendingUpload = ViewerDraftUpload{ .file = u"/tmp/objava.korvane"_s,
        .sha256 = QString(64, u'c'),
        .byteLength = 10,
        .baseRevisionSha256 = QString(64, u'b') };
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    ASSERT_TRUE(draftPage.stored(*tab).has_value());
    EXPECT_TRUE(draftPage.stored(*tab)->captures.isEmpty());
    EXPECT_EQ(draftPage.stored(*tab)->upload, tab->pendingUpload);
}

TEST(TabDraftController, AFailedWriteIsReportedOnTheTabAndOnTheLineThatShowsIt)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> shown = draftPage.addTab(false);
    const std::shared_ptr<PageTab> behind = draftPage.addTab(true);
    draftPage.show(shown);
    draftPage.page->status().setStatus(u"Pripravljeno"_s, false);
    edit(*shown, u"p1"_s);
    edit(*behind, u"p1"_s);
    draftPage.counts->failing = true;

    EXPECT_FALSE(draftPage.drafts->persistSessionDraft(*behind));
    EXPECT_TRUE(behind->draftSaveFailed);
    EXPECT_EQ(behind->status, TabDraftController::saveFailedText());
    EXPECT_TRUE(behind->statusIsError);
    EXPECT_EQ(draftPage.page->status().text(), u"Pripravljeno"_s) << "not the tab shown";

    EXPECT_FALSE(draftPage.drafts->persistSessionDraft(*shown));
    EXPECT_EQ(draftPage.page->status().text(),
        u"Lokalnega osnutka ni bilo mogoče shraniti. Ohrani Viewer odprt in sprosti prostor na "
        u"disku."_s);
    EXPECT_TRUE(draftPage.page->status().isError());

    draftPage.counts->failing = false;
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*shown)) << "the next change tries again";
    EXPECT_FALSE(shown->draftSaveFailed);
    EXPECT_TRUE(draftPage.stored(*shown).has_value());
}

TEST(TabDraftController, ATabBeingChangedIsNotWritten)
{
    DraftPage draftPage;
    const std::shared_ptr<PageTab> tab = draftPage.addTab(false);
    edit(*tab, u"p1"_s);
    draftPage.drafts->tabsBeingWritten().insert(tab.get());
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 0);
    draftPage.drafts->tabsBeingWritten().remove(tab.get());
    EXPECT_TRUE(draftPage.drafts->persistSessionDraft(*tab));
    EXPECT_EQ(draftPage.counts->saves, 1);
}

} // namespace
} // namespace korvane::tab_draft_controller_test
