/*
 * Stands in for the page's helpers, so that tests can steer them and see what was asked. Most
 * fakes are given the same list by shared pointer and append a line per logged call, which puts
 * calls to different helpers into one sequence. A test that keeps its own pointer can still read
 * the list after the fakes are destroyed. Other fakes answer from public fields that a test fills
 * in beforehand, such as capture ids, dialog answers or the signed-in account.
 */
#pragma once

#include "cloud/viewer_cloud_gateway.h"
#include "editing/drafts/viewer_draft_store.h"
#include "shell/page/file_dialog_service.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_tab.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Fakes of everything the page asks of the world, each writing what it is asked into one
// shared log, so that tests can read the order of the page's start and teardown.
namespace korvane::testing {

using namespace Qt::StringLiterals;
using PageLog = std::shared_ptr<QStringList>;

// The entries as standard strings, which failure messages print readably.
inline std::vector<std::string> entries(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &entry : list) {
        result.push_back(entry.toStdString());
    }
    return result;
}

// Keeps no log: it only answers, and with an empty set it returns captures unchanged.
class RecordingWorkspace : public PageWorkspaceHooks
{
public:
    // Captures whose id is listed come back with this sort order, as if edited.
    std::set<QString> editedCaptureIds;
    ViewerCapture effectiveCapture(const ViewerCapture &capture) override
    {
        if (!editedCaptureIds.contains(capture.capture.id)) {
            return capture;
        }
        // Works on a copy, so the caller's capture keeps its order. The 1000 is added to the old
        // value: a sort order of 2 comes back as 1002, and edited captures keep their order among
        // themselves.
        ViewerCapture edited = capture;
        edited.capture.sortOrder += 1000;
        return edited;
    }
};

// The log must not be null, as entries are appended without a check. The public sets and the
// callback may be changed between calls; left empty, they let drafts succeed and captures be
// visible.
class RecordingCloudSync : public PageCloudSyncHooks
{
public:
    explicit RecordingCloudSync(PageLog log)
        : m_log(std::move(log))
    {
    }

    // Drafts of these tabs fail, as a full disk would.
    std::set<QString> failingDraftTabIds;
    // Captures hidden from the shown team-shared tab.
    std::set<QString> hiddenCaptureIds;
    // Called on each draft write with the tab, to look at what was saved into it.
    std::function<void(const PageTab &)> onDraft;

    void handleSiblingLaunch(const WindowsTarnelBridgeLaunch &launch) override
    {
        add(u"sibling launch "_s + launch.path);
    }
    void updateInstallationReporting() override { add(u"installation reporting"_s); }
    void handleCloudAccountChanged(const std::optional<ViewerCloudAccount> &account) override
    {
        // A missing account is written as "account changed none", so signing out leaves an entry
        // too.
        add(u"account changed "_s + (account ? account->id : u"none"_s));
    }
    void bindCloudChanges() override { add(u"bind cloud changes"_s); }
    void startCloudRefreshTimer() override { add(u"start refresh timer"_s); }
    void refreshCloudProjects(bool background) override
    {
        add(background ? u"refresh cloud projects in background"_s : u"refresh cloud projects"_s);
    }
    void refreshTeamProjects() override { add(u"refresh team projects"_s); }
    void openPendingTeamInvitation() override { add(u"open invitation"_s); }
    void foregroundChanged(bool foreground) override
    {
        add(foreground ? u"foreground"_s : u"background"_s);
    }
    void scheduleAutomaticCloudPublish() override { add(u"schedule publish"_s); }
    void cancelPublishTimers() override { add(u"cancel publish timers"_s); }
    bool persistSessionDraft(PageTab &tab) override
    {
        // Logged before anything can fail, so a draft that throws still leaves its entry and shows
        // that the attempt was made.
        add(u"draft "_s + tab.id);
        // An unset std::function throws when called, so it is tested first. The callback comes
        // before the failure below and therefore sees the tab of a failing draft too.
        if (onDraft) {
            onDraft(tab);
        }
        if (failingDraftTabIds.contains(tab.id)) {
            // The failure is an exception, not a false result, so a test can see whether the page
            // carries on with its other tabs and teardown steps.
            throw std::runtime_error("disk full");
        }
        return true;
    }
    std::optional<ViewerDraftScope> draftScope(const PageTab &tab) const override
    {
        // Only the third part varies, so scopes differ by tab: the id a gives "local:a". The last
        // part equals what RecordingDraftStore returns as its writer id.
        return ViewerDraftScope{ u"owner"_s, u"project"_s, u"local:"_s + tab.id, u"writer"_s };
    }
    bool isSharedCaptureVisible(const ViewerCapture &capture) const override
    {
        // Like draftScope, this question leaves no entry, so how often the page asks does not
        // disturb the logged order.
        return !hiddenCaptureIds.contains(capture.capture.id);
    }
    void clearCloudInbox() override { add(u"clear cloud inbox"_s); }
    void cancelTimersAndSubscriptions() override { add(u"cancel timers"_s); }

private:
    void add(const QString &entry) { m_log->append(entry); }
    PageLog m_log;
};

class RecordingHome : public PageHomeHooks
{
public:
    explicit RecordingHome(PageLog log)
        : m_log(std::move(log))
    {
    }
    void loadHomeSections() override { m_log->append(u"load home sections"_s); }
    QFuture<void> refreshCardDates() override
    {
        m_log->append(u"refresh card dates"_s);
        // Already finished when returned, so a caller that waits for the dates is not held up by
        // any later work.
        return QtFuture::makeReadyFuture();
    }

private:
    PageLog m_log;
};

class RecordingTeams : public PageTeamHooks
{
public:
    explicit RecordingTeams(PageLog log)
        : m_log(std::move(log))
    {
    }
    void releaseSharedProject(PageTab &tab) override
    {
        // The id is part of the entry, so a test can tell which tab was released when several are
        // open.
        m_log->append(u"release shared project "_s + tab.id);
    }

private:
    PageLog m_log;
};

class RecordingInstallation : public PageInstallationHooks
{
public:
    explicit RecordingInstallation(PageLog log)
        : m_log(std::move(log))
    {
    }
    void start() override { m_log->append(u"start installation reporter"_s); }
    void dispose() override { m_log->append(u"dispose installation reporter"_s); }

private:
    PageLog m_log;
};

// Whether there is an inbox is fixed at construction. hasInbox gives that answer even before
// createInbox and after dispose, so it does not follow the life cycle.
class RecordingReview : public PageReviewHooks
{
public:
    RecordingReview(PageLog log, bool withInbox)
        : m_log(std::move(log))
        , m_withInbox(withInbox)
    {
    }
    void start(bool foreground) override
    {
        m_log->append(u"start review "_s + (foreground ? u"foreground"_s : u"background"_s));
    }
    bool createInbox(bool) override
    {
        // Only a successful creation is logged; a refused one shows solely in the returned false.
        // The argument is ignored.
        if (m_withInbox) {
            m_log->append(u"create review inbox"_s);
        }
        return m_withInbox;
    }
    // Logged without looking at m_withInbox, so a start without an inbox would show up in the log.
    void startInbox() override { m_log->append(u"start review inbox"_s); }
    bool hasInbox() const override { return m_withInbox; }
    void setForeground(bool foreground) override
    {
        m_log->append(foreground ? u"review foreground"_s : u"review background"_s);
    }
    void dispose() override { m_log->append(u"dispose review"_s); }

private:
    PageLog m_log;
    bool m_withInbox;
};

class RecordingSibling : public PageSiblingHooks
{
public:
    explicit RecordingSibling(PageLog log)
        : m_log(std::move(log))
    {
    }
    void createBridge() override { m_log->append(u"create bridge"_s); }
    void subscribe(LaunchHandler handler) override
    {
        m_log->append(u"subscribe sibling launches"_s);
        // Kept so that a test can play an arriving launch by calling it. The this-> is needed
        // because the parameter hides the member of the same name.
        this->handler = std::move(handler);
    }
    void ready() override { m_log->append(u"bridge ready"_s); }
    // Only logs; the handler stays set, so a test can still call it to play a launch that arrives
    // after the cancel.
    void cancel() override { m_log->append(u"cancel sibling link"_s); }

    // Holds nothing to call until subscribe has run.
    LaunchHandler handler;

private:
    PageLog m_log;
};

class RecordingWindowChannels : public PageWindowChannelHooks
{
public:
    explicit RecordingWindowChannels(PageLog log)
        : m_log(std::move(log))
    {
    }
    void registerPresentationShortcut() override { m_log->append(u"register shortcut"_s); }
    void removePresentationShortcut() override { m_log->append(u"remove shortcut"_s); }
    void subscribeDrops() override { m_log->append(u"subscribe drops"_s); }
    void cancelDrops() override { m_log->append(u"cancel drops"_s); }
    void openDroppedPaths(const QStringList &paths) override
    {
        // The whole batch becomes one entry: /a and /b are logged as "open /a, /b".
        m_log->append(u"open "_s + paths.join(u", "_s));
    }

private:
    PageLog m_log;
};

// Stores nothing: a saved draft is dropped, load finds none, and each claim succeeds. Only close
// is logged, which places the end of the store within the teardown; attempts to write drafts show
// up through RecordingCloudSync instead.
class RecordingDraftStore : public ViewerDraftStore
{
public:
    explicit RecordingDraftStore(PageLog log)
        : m_log(std::move(log))
    {
    }
    QString writerId() const override { return u"writer"_s; }
    std::optional<ViewerEditDraft> load(const ViewerDraftScope &) override { return std::nullopt; }
    void save(const ViewerEditDraft &) override { }
    void remove(const ViewerDraftScope &) override { }
    QList<ViewerEditDraft> pendingForOwner(const QString &) override { return {}; }
    bool claim(const ViewerDraftScope &) override { return true; }
    void release(const ViewerDraftScope &) override { }
    void close() override { m_log->append(u"close draft store"_s); }

private:
    PageLog m_log;
};

// The user's answers to the file dialog, in order; none cancels.
class ScriptedFileDialog : public FileDialogService
{
public:
    std::deque<std::optional<QString>> answers;
    // Grows by one with each call, answered or not, so tests can check what the page asked for.
    QList<FileOpenRequest> requests;

    void chooseFileToOpen(const FileOpenRequest &request, QWidget *, Chosen chosen) override
    {
        requests.append(request);
        std::optional<QString> answer;
        // A script that has run out counts as cancelling, so an unexpected extra dialog gets an
        // empty answer and does not read from an empty queue.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // Called before chooseFileToOpen returns, with no event loop in between. The answer has
        // already been taken off the queue, so a dialog opened from within the callback gets the
        // next one.
        chosen(answer);
    }
};

// A cloud service whose account tests set and change.
class AccountCloudService : public ViewerCloudGateway
{
public:
    // Setting this directly gives a starting account without a signal; signIn is for changes the
    // page should hear of.
    std::optional<ViewerCloudAccount> signedIn;

    std::optional<ViewerCloudAccount> account() const override { return signedIn; }
    void signIn(const std::optional<ViewerCloudAccount> &account)
    {
        // Stored before the signal goes out, so a directly connected slot that calls account()
        // sees the new value. Passing no account plays a sign-out, and the signal is sent even if
        // the account is the same as before.
        signedIn = account;
        Q_EMIT signInChanged(account);
    }

protected:
    void releaseResources() override { }
};

} // namespace korvane::testing
