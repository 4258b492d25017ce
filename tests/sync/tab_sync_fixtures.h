#pragma once

// The real page with the tabs' drafts (and their publishing, over the cloud given) and tabs of
// the owner's project Hisa built in code.
#include "cloud_sync_fakes.h"

#include "base/files.h"
#include "base/sha256.h"
#include "editing/edit_controller.h"
#include "model/measurement_document.h"
#include "shell/page/page_tabs.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "sync/page/tab_draft_controller.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace korvane::testing {

// Drafts in memory that count their writes and fail them while asked to.
class CountingDraftStore : public MemoryViewerDraftStore
{
public:
    struct Counts
    {
        int saves = 0;
        int removals = 0;
        bool failing = false;
        QSet<QString> heldElsewhere; // writers whose leases another window holds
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

    bool claim(const ViewerDraftScope &scope) override
    {
        return !m_counts->heldElsewhere.contains(scope.writerId);
    }

private:
    std::shared_ptr<Counts> m_counts;
};

inline ViewerCapture captureOf(const QString &id)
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

inline PagePackage packageOf(const QStringList &captureIds)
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

// `package` with every capture bound to a photo file of its own in `folder`, as a journal on
// disk needs them: it stores each photo and checks its length and SHA-256.
inline PagePackage withPhotoFiles(const PagePackage &package, const QString &folder)
{
    auto bound = std::make_shared<ViewerProjectPackage>(*package);
    for (ViewerCapture &capture : bound->captures) {
        const QByteArray bytes = "fotografija " + capture.capture.id.toUtf8();
        capture.sourcePath = folder + u'/' + capture.capture.id + u".jpg"_s;
        writeFileAtomically(capture.sourcePath, bytes);
        capture.byteLength = bytes.size();
        capture.sha256 = sha256Hex(bytes);
    }
    return bound;
}

inline std::shared_ptr<ViewerEditController> editorFor(const QString &captureId)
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

    // The drafts go to `store` when given, else to a CountingDraftStore.
    explicit DraftPage(PathPolicy paths = PathPolicy::portable(),
        std::shared_ptr<TabPublishCloud> publishCloud = {},
        std::function<std::unique_ptr<ViewerDraftStore>()> store = {})
    {
        draftStore = store ? std::move(store) : [counts = counts] {
            return std::make_unique<CountingDraftStore>(counts);
        };
        make();
        page->openTabs().sessions().setPathPolicy(paths);
        drafts = std::make_shared<TabDraftController>(*page, std::move(publishCloud), timers);
        sync().parts().drafts = drafts;
    }

    // A tab of Hisa.korvane with captures p1 and p2; `cloud` as the owner's cloud project,
    // `editing` with an editor for each capture, else as a tab just opened.
    std::shared_ptr<PageTab> addTab(bool cloud, bool editing = true)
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
            if (editing) {
                tab->view.editors.insert(id, editorFor(id));
            }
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

inline void edit(PageTab &tab, const QString &captureId)
{
    ViewerEditController &editor = *tab.view.editors.value(captureId);
    editor.setTool(ViewerEditorTool::text);
    ASSERT_TRUE(editor.addText({ 0.5, 0.5 }, u"Zapis"_s));
}

// Restores the tab's draft, which ends at once; true when the restore failed.
inline bool draftRestoreFails(TabDraftController &drafts, const std::shared_ptr<PageTab> &tab)
{
    QFuture<void> restoring = drafts.restoreSessionDraft(tab);
    EXPECT_TRUE(restoring.isFinished());
    try {
        restoring.waitForFinished();
        return false;
    } catch (...) {
        return true;
    }
}

} // namespace korvane::testing
