/*
 * Builds a KorvaneViewerPage whose workspace, cloud, home, recent files and draft store are fakes,
 * and gives tests the means to steer and observe it. TabsPageFixture::services() hands the page
 * factories; as they run, they pass ownership of the fakes on and keep plain pointers to some of
 * them. The fakes write into one shared list, so its order is the order of calls across them.
 * Switches on the fixture are set before make(), while the fields of a fake can be changed once
 * the page has created it. The free functions at the end answer modal questions and prepare edit
 * controllers.
 */
#pragma once

#include "base/background_work.h"
#include "editing/drafts/memory_viewer_draft_store.h"
#include "editing/edit_controller.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"
#include "shell/settings/viewer_settings_store.h"
#include "shell/tabs/page_drops.h"
#include "shell/tabs/page_file_opener.h"
#include "shell/tabs/page_open_tabs.h"
#include "shell/tabs/page_sessions.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// A real page with the tabs' collaborators replaced by fakes that log what they are asked, in
// one shared log, so that tests read the order of steps.
namespace korvane::testing {

using namespace Qt::StringLiterals;
using TabsLog = std::shared_ptr<QStringList>;

// Queries answer from the public fields and are not logged; requests append a line to the log and
// change no field.
class FakeWorkspace : public PageWorkspaceHooks
{
public:
    explicit FakeWorkspace(TabsLog log)
        : m_log(std::move(log))
    {
    }

    // The defaults refuse: no editing, no cloud changes and no drop target until a test sets them.
    bool editAllowed = false;
    bool unorganized = false;
    bool mutableCloudProject = false;
    std::optional<NormalizedPoint> floorPlanPoint;
    std::optional<PagePhotoDropTarget> dropTarget;

    bool canEdit() const override { return editAllowed; }
    QFuture<void> selectCapture(const ViewerCapture &capture) override
    {
        m_log->append(u"select "_s + capture.capture.id);
        // The future is already finished, so a caller that waits for it goes on without the event
        // loop.
        return QtFuture::makeReadyFuture();
    }
    void invalidateCaptureSelection() override { m_log->append(u"invalidate selection"_s); }
    bool isUnorganizedPackage() const override { return unorganized; }
    void showUnorganizedGrid() override { m_log->append(u"unorganized grid"_s); }
    // The position is ignored: a test decides the hit by setting the field, and an empty one means
    // that the drop missed the plan.
    std::optional<NormalizedPoint> floorPlanPointAt(const QPointF &) const override
    {
        return floorPlanPoint;
    }
    bool canMutateCloudProject() const override { return mutableCloudProject; }
    void addLinkedPhotoToFloorPlan(const QString &path, const NormalizedPoint &) override
    {
        m_log->append(u"link to floor plan "_s + path);
    }
    std::optional<PagePhotoDropTarget> photoDropTargetAt(const QPointF &) const override
    {
        return dropTarget;
    }
    void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target) override
    {
        m_log->append(u"import "_s + path + u" into "_s + target.folderId);
    }
    bool presenting = false;
    bool isPresenting() const override { return presenting; }
    // Logs the request but leaves `presenting` as it is. A test that needs isPresenting() to
    // follow must set the field itself.
    void setPresentationMode(bool enabled) override
    {
        m_log->append(enabled ? u"presentation on"_s : u"presentation off"_s);
    }
    void togglePresentationMode() override { m_log->append(u"toggle presentation"_s); }

private:
    TabsLog m_log;
};

class FakeCloudSync : public PageCloudSyncHooks
{
public:
    FakeCloudSync(TabsLog log, KorvaneViewerPage &page)
        : m_log(std::move(log))
        , m_page(page)
    {
    }

    bool draftWriteFails = false;
    quint64 accessGeneration = 0;
    // Raised while the opening waits for the package, as a sign-in change would.
    bool changeAccountDuringOpen = false;

    // The attempt is logged before the outcome is decided, so a failed write still has its place
    // in the order of steps. On failure the message is put on the page's status before false is
    // returned.
    bool persistSessionDraft(PageTab &tab) override
    {
        m_log->append(u"persist "_s + tab.id);
        if (draftWriteFails) {
            m_page.status().setStatus(u"Lokalnega osnutka ni bilo mogoče shraniti."_s, true);
            return false;
        }
        return true;
    }
    // Local tabs with a package have a scope, as the real synchronisation gives signed-in users.
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const override
    {
        if (!tab.view.package) {
            return std::nullopt;
        }
        // The path is lowered in the origin: "/A/Plan.korvane" gives "local:/a/plan.korvane", so
        // two spellings that differ in case share one scope. A tab without a package has returned
        // above, before its project id is read.
        return ViewerDraftScope{ u"owner"_s, tab.view.package->project.id,
            u"local:"_s + tab.path.toLower(), u"writer"_s };
    }
    void cancelPublishTimer(const PageTab &tab) override
    {
        m_log->append(u"cancel publish "_s + tab.id);
    }
    QFuture<void> refreshLinkedStructure(bool allowBusy) override
    {
        m_log->append(allowBusy ? u"refresh structure while busy"_s : u"refresh structure"_s);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> restoreSessionDraft(std::shared_ptr<PageTab> tab) override
    {
        m_log->append(u"restore draft "_s + tab->id);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> openSharedProject(const ViewerTeamSharedProject &project) override
    {
        m_log->append(u"open shared "_s + project.project.projectId);
        return QtFuture::makeReadyFuture();
    }
    // With changeAccountDuringOpen set and accessGeneration 0, the calls return 0, 1, 1 and so on.
    // A caller that keeps the first value and compares it later therefore finds a difference.
    quint64 teamAccessGeneration() const override
    {
        if (changeAccountDuringOpen) {
            // Each look after the first sees a changed account.
            return m_looks++ == 0 ? accessGeneration : accessGeneration + 1;
        }
        return accessGeneration;
    }

private:
    TabsLog m_log;
    KorvaneViewerPage &m_page;
    // Counts the calls made while changeAccountDuringOpen is set. It is not reset, so setting the
    // flag a second time on the same fake gives the changed value at once.
    mutable int m_looks = 0;
};

class FakeHome : public PageHomeHooks
{
public:
    explicit FakeHome(TabsLog log)
        : m_log(std::move(log))
    {
    }
    QFuture<void> refreshCardDates() override
    {
        m_log->append(u"card dates"_s);
        return QtFuture::makeReadyFuture();
    }
    void leaveArchivedFolderSelection() override { m_log->append(u"leave archived"_s); }
    void refreshFolderArchives() override { m_log->append(u"refresh archives"_s); }

private:
    TabsLog m_log;
};

// Keeps what is recorded in memory; record() does not call the base class.
class FakeRecentFiles : public PageRecentFilesStore
{
public:
    explicit FakeRecentFiles(TabsLog log)
        : PageRecentFilesStore(u"/data/recent"_s)
        , m_log(std::move(log))
    {
    }
    // Grows with each record() call, repeated paths included, in the order of the calls.
    QList<ViewerRecentFileEntry> entries;
    QFuture<QList<ViewerRecentFile>> record(const ViewerRecentFileEntry &entry) override
    {
        m_log->append(
            u"recent "_s + entry.path + (entry.thumbnailPng ? u" with thumbnail"_s : u""_s));
        entries.append(entry);
        ViewerRecentFile file;
        file.path = entry.path;
        file.displayName = entry.displayName;
        file.kind = entry.kind;
        // The returned list holds just the entry recorded now, not the earlier ones in `entries`.
        return QtFuture::makeReadyFuture(QList<ViewerRecentFile>{ file });
    }

private:
    TabsLog m_log;
};

// A working draft store in memory that differs from its base in release(), which is logged and can
// be observed.
class LoggingDraftStore : public MemoryViewerDraftStore
{
public:
    explicit LoggingDraftStore(TabsLog log)
        : m_log(std::move(log))
    {
    }
    // Runs as a lease is released, to look at what was released before it.
    std::function<void()> onRelease;
    // The order matters: the line is logged, then onRelease runs, then the base gives up the
    // lease. While the callback looks around, the lease is still held and its own line is already
    // in the log.
    void release(const ViewerDraftScope &scope) override
    {
        m_log->append(u"release lease "_s + scope.origin);
        if (onRelease) {
            onRelease();
        }
        MemoryViewerDraftStore::release(scope);
    }

private:
    TabsLog m_log;
};

// The page with fakes; `withDraftStore` false runs it without local drafts, `withCloudSync`
// false with the cloud synchronisation not wired (its defaults).
struct TabsPageFixture
{
    TabsLog log = std::make_shared<QStringList>();
    QTemporaryDir dir;
    // Read when the page asks for its draft store, whereas withCloudSync is read when services()
    // is called. Setting both before make() covers the two moments.
    bool withDraftStore = true;
    bool withCloudSync = true;
    ViewerPageInputs inputs;
    QList<QStringList> reportedPaths;
    // These pointers do not own their objects. They are null until the matching factory has run,
    // stay null for a fake that was switched off, and must not be used once the page is gone.
    FakeWorkspace *workspace = nullptr;
    FakeCloudSync *sync = nullptr;
    FakeRecentFiles *recent = nullptr;
    LoggingDraftStore *drafts = nullptr;

    // The factories capture `this`, so the fixture must stay at its address and outlive the page
    // made from it.
    PageServices services()
    {
        PageServices services;
        services.settingsStore = [this] {
            return std::make_unique<ViewerSettingsStore>(dir.filePath(u"settings"_s));
        };
        services.draftStore = [this]() -> std::unique_ptr<ViewerDraftStore> {
            if (!withDraftStore) {
                return nullptr;
            }
            auto store = std::make_unique<LoggingDraftStore>(log);
            // The plain pointer is taken before the store is handed over by the return.
            drafts = store.get();
            return store;
        };
        services.recentFilesStore = [this] {
            auto store = std::make_unique<FakeRecentFiles>(log);
            recent = store.get();
            return store;
        };
        services.workspace = [this](KorvaneViewerPage &) {
            auto hooks = std::make_unique<FakeWorkspace>(log);
            workspace = hooks.get();
            return hooks;
        };
        // Without this factory the page keeps its default for the cloud synchronisation, and
        // `sync` stays null.
        if (withCloudSync) {
            services.cloudSync = [this](KorvaneViewerPage &page) {
                auto hooks = std::make_unique<FakeCloudSync>(log, page);
                sync = hooks.get();
                return hooks;
            };
        }
        services.home = [this](KorvaneViewerPage &) { return std::make_unique<FakeHome>(log); };
        services.showDataSync = [this](KorvaneViewerPage &) { log->append(u"data sync"_s); };
        return services;
    }

    // Creates a page that is sized but not shown. Its reports of open paths are appended to
    // reportedPaths, one list per report. A second call would point the fake pointers at the newer
    // page's objects.
    std::unique_ptr<KorvaneViewerPage> make()
    {
        inputs.openPathsChanged = [this](const QStringList &paths) { reportedPaths.append(paths); };
        auto page = std::make_unique<KorvaneViewerPage>(inputs, services());
        page->resize(1100, 700);
        return page;
    }
};

// A test on a fresh fixture page, themed and past its first frame.
class TabsPageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }

    void SetUp() override
    {
        page = fixture.make();
        page->liveness().runFrameActions();
    }

    // Packages free their folders on worker threads: let them finish before the folder goes.
    void TearDown() override
    {
        // The page goes first, as its destruction can hand more work to the pool; waiting before
        // it would miss that work.
        page.reset();
        korvane::backgroundPool()->waitForDone();
    }

    TabsPageFixture fixture;
    std::unique_ptr<KorvaneViewerPage> page;
};

// Gives the first visible dialog below `page`, or null. Hidden dialogs that still exist as
// children are passed over.
inline ViewerModalDialog *openQuestion(QWidget &page)
{
    for (ViewerModalDialog *dialog : page.findChildren<ViewerModalDialog *>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Clicks the action of the open question whose text is `action`; false without one.
inline bool answerQuestion(QWidget &page, const QString &action)
{
    ViewerModalDialog *dialog = nullptr;
    // Waits up to five seconds for a question to appear; the condition stores the dialog it found,
    // so it is not searched for again.
    if (!runUntil([&] { return (dialog = openQuestion(page)) != nullptr; }, 5000)) {
        return false;
    }
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == action) {
            // Returns right after the click, as the click may close the dialog whose buttons are
            // being walked.
            button->click();
            return true;
        }
    }
    return false;
}

// An edit controller of `capture`: with `dirty` an unsaved edit, with `unpublished` an edit
// saved locally but not published.
inline std::shared_ptr<ViewerEditController> editorWith(
    const QString &captureId, bool dirty, bool unpublished)
{
    auto editor = std::make_shared<ViewerEditController>(
        MeasurementDocument::createEmpty(captureId, Instant::fromMilliseconds(1700000000000)),
        u"sha"_s, 100, 100);
    if (dirty || unpublished) {
        editor->addText(NormalizedPoint{ 0.5, 0.5 }, u"Opomba"_s);
    }
    // A dirty editor wins: with both flags the edit stays unsaved. With `unpublished` alone the
    // current document is marked as saved, which leaves an edit that is stored locally. With
    // neither flag the document stays empty.
    if (unpublished && !dirty) {
        editor->markSnapshotSaved(editor->document());
    }
    return editor;
}

} // namespace korvane::testing
