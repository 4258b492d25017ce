/*
 * Builds a workspace controller over fakes, so a test decides what the page answers and when each
 * photo read ends. WorkspaceFixture moves the page, reader and archive into the controller and
 * keeps plain pointers to them. open() puts a package and a tab into the page's state; show() then
 * selects a capture, finishes the read this starts and settles. What the controller asks of the
 * fakes is kept in lists and counters for the test to read afterwards.
 */
#pragma once

#include "shell/page/page_hooks.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_tab.h"
#include "support/event_waits.h"
#include "workspace/capture_source_reader.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/workspace_page.h"
#include "workspace/workspace_seams.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPromise>

#include <memory>
#include <set>
#include <vector>

// A workspace over a page of plain members, a source store whose reads the test finishes in
// the order it chooses, and seams the test can fill.
namespace korvane::testing {

using namespace Qt::StringLiterals;

// Encodes a plain image in memory. The data is a real PNG, so code that decodes it finds exactly
// the given width and height.
inline QByteArray pngOfSize(int width, int height, QRgb colour = 0xff336699)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Shared captures are visible unless the test lists their id as hidden. Saves and publishing share
// one log, so their order can be checked too.
class FakeCloudSync : public PageCloudSyncHooks
{
public:
    std::set<QString> hiddenCaptureIds;
    QStringList log;
    bool publishingStructure = false;

    bool isPublishingLinkedStructure() const override { return publishingStructure; }
    bool isSharedCaptureVisible(const ViewerCapture &capture) const override
    {
        return !hiddenCaptureIds.contains(capture.capture.id);
    }
    bool persistSessionDraft(PageTab &tab) override
    {
        // Logged even when the save is going to fail; a test brings the failure about by setting
        // draftSaveFailed on the tab.
        log.append(u"persist "_s + tab.id);
        return !tab.draftSaveFailed;
    }
    void scheduleAutomaticCloudPublish() override { log.append(u"publish"_s); }
};

// The getters hand out the public members themselves, so a test can set them directly and also
// sees what the workspace writes to them.
class FakeWorkspacePage : public WorkspacePage
{
public:
    // Mounted here so that the page is already live when the controller is built over it.
    FakeWorkspacePage() { livenessObject.mount(); }

    PageViewState viewState;
    PageStatus statusObject;
    PageLiveness livenessObject;
    FakeCloudSync sync;
    ViewerSettings settingsValue;
    std::optional<QString> account;
    bool cloudService = false;
    bool showingHome = false;
    QList<std::shared_ptr<PageTab>> tabs;
    int rebuilds = 0;
    QList<ViewerSettings> quietSaves;
    QWidget *dialogOwner = nullptr;

    PageViewState &view() override { return viewState; }
    PageStatus &status() override { return statusObject; }
    PageLiveness &liveness() override { return livenessObject; }
    PageCloudSyncHooks &cloudSync() override { return sync; }
    const ViewerSettings &settings() const override { return settingsValue; }
    QFuture<void> applySettings(const ViewerSettings &settings) override
    {
        // Stored before the finished future is returned, so the new settings can be read at once,
        // without an event loop.
        settingsValue = settings;
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> applySettingsQuietly(const ViewerSettings &settings) override
    {
        settingsValue = settings;
        // Only the quiet way leaves a record, which lets a test tell it from applySettings.
        quietSaves.append(settings);
        return QtFuture::makeReadyFuture();
    }
    QWidget *dialogParent() const override { return dialogOwner; }
    std::optional<QString> accountId() const override { return account; }
    bool hasCloudService() const override { return cloudService; }
    bool isShowingHome() const override { return showingHome; }
    // The first tab counts as the active one; with no tabs the result is null.
    PageTab *activeTab() override { return tabs.isEmpty() ? nullptr : tabs.first().get(); }
    // The pointers are borrowed from `tabs` and may dangle once that list is replaced.
    QList<PageTab *> openTabs() override
    {
        QList<PageTab *> list;
        for (const auto &tab : tabs) {
            list.append(tab.get());
        }
        return list;
    }
    void saveActiveSession() override
    {
        // Copies the page's view and status into the active tab, and does nothing when no tab is
        // open.
        if (PageTab *tab = activeTab()) {
            tab->view = viewState;
            tab->status = statusObject.text();
            tab->statusIsError = statusObject.isError();
        }
    }
    // Builds nothing; a test compares the count before and after a step.
    void rebuild() override { ++rebuilds; }
};

// Reads wait until the test finishes them, in any order.
class FakeSourceReader : public CaptureSourceReader
{
public:
    struct Pending
    {
        QString path;
        std::shared_ptr<QPromise<CaptureSourceRead>> promise;
    };
    // In the order the reads were asked for. Finished ones stay in the list, so an index keeps its
    // meaning for the whole test.
    std::vector<Pending> reads;

    QFuture<CaptureSourceRead> read(const QString &sourcePath) override
    {
        // The list shares the promise to keep it alive: a QPromise destroyed before it is finished
        // cancels its future.
        auto promise = std::make_shared<QPromise<CaptureSourceRead>>();
        promise->start();
        reads.push_back({ sourcePath, promise });
        return promise->future();
    }
    void finish(std::size_t index, const QByteArray &bytes)
    {
        // The result has to be added before finish(), as a finished future takes no more. at()
        // throws for an index that was never read.
        reads.at(index).promise->addResult(CaptureSourceRead{ bytes, nullptr });
        reads.at(index).promise->finish();
    }
    void fail(std::size_t index, std::exception_ptr failure)
    {
        // The failure travels inside the result as a value; the future itself ends normally and
        // does not throw.
        reads.at(index).promise->addResult(CaptureSourceRead{ {}, failure });
        reads.at(index).promise->finish();
    }
};

// Both sets start empty, so nothing is archived or hidden until a test fills them.
class FakeArchive : public WorkspaceArchiveProjection
{
public:
    QSet<QString> archived;
    QSet<QString> hiddenFolders;
    QSet<QString> archivedCaptureIds() const override { return archived; }
    QSet<QString> hiddenFolderIds() const override { return hiddenFolders; }
};

class RecordingTree : public ProjectTreeReveal
{
public:
    QStringList revealed;
    QFuture<void> revealCapture(const QString &captureId) override
    {
        // Repeated ids are kept, so a capture revealed twice can be noticed.
        revealed.append(captureId);
        return QtFuture::makeReadyFuture();
    }
};

// A capture whose id is also its photo name, with an empty document. No file is written at the
// source path, for example /photos/a.png for "a", because the bytes come from the fake reader.
inline ViewerCapture captureOf(const QString &id, int width = 40, int height = 30)
{
    ViewerCapture capture;
    capture.capture.id = id;
    capture.capture.projectId = u"project"_s;
    capture.capture.photoName = id;
    capture.capture.imageWidth = width;
    capture.capture.imageHeight = height;
    capture.capture.document = MeasurementDocument::createEmpty(id, Instant::fromMilliseconds(0));
    capture.sourcePath = u"/photos/"_s + id + u".png"_s;
    capture.mediaType = u"image/png"_s;
    capture.sha256 = QString(64, u'a');
    return capture;
}

// A workspace over a fake page, with its fakes at hand.
struct WorkspaceFixture
{
    // These three are owned by the controller and must not be used after `workspace` is gone.
    FakeWorkspacePage *page = nullptr;
    FakeSourceReader *reader = nullptr;
    FakeArchive *archive = nullptr;
    // Declared before `workspace` and so destroyed after it, since the controller's project tree
    // is given its address.
    RecordingTree tree;
    std::unique_ptr<KorvaneWorkspaceController> workspace;

    WorkspaceFixture()
    {
        auto ownPage = std::make_unique<FakeWorkspacePage>();
        // Taken before the move, which leaves the unique_ptr empty.
        page = ownPage.get();
        KorvaneWorkspaceSeams seams;
        auto ownReader = std::make_unique<FakeSourceReader>();
        reader = ownReader.get();
        seams.sourceReader = std::move(ownReader);
        auto ownArchive = std::make_unique<FakeArchive>();
        archive = ownArchive.get();
        seams.archive = std::move(ownArchive);
        workspace =
            std::make_unique<KorvaneWorkspaceController>(std::move(ownPage), std::move(seams));
        workspace->projectTree().attach(&tree, &page->livenessObject);
    }

    // Fills the page's state directly, without telling the controller, and replaces all tabs with
    // one. An earlier selection isn't cleared.
    void open(const QList<ViewerCapture> &captures, const QString &projectName = u"Hiša"_s)
    {
        auto package = std::make_shared<ViewerProjectPackage>();
        package->project.id = u"project"_s;
        package->project.name = projectName;
        package->captures = captures;
        page->viewState.package = package;
        auto tab = std::make_shared<PageTab>();
        tab->id = u"tab"_s;
        page->tabs = { tab };
    }

    // Selects and lets its read finish with a photo of the recorded size.
    void show(const ViewerCapture &capture)
    {
        // The read about to start will be appended at this index: with two earlier reads it is 2.
        // Selecting has to start its read at once, or finish() would throw.
        const std::size_t index = reader->reads.size();
        workspace->selectCapture(capture);
        reader->finish(
            index, pngOfSize(int(capture.capture.imageWidth), int(capture.capture.imageHeight)));
        settle();
    }

    // An empty text means that nothing is selected.
    QString selectedId() const
    {
        const auto &selected = page->viewState.selectedCapture;
        return selected ? selected->capture.id : QString();
    }
};

} // namespace korvane::testing
