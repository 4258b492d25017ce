#pragma once

#include "cloud/library/viewer_cloud_library.h"
#include "cloud/screens/viewer_cloud_inbox.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

namespace korvane {

class ViewerCloudScreenService;

// What the cloud inbox shows: the signed-in owner's inbox projects whose latest package is
// marked as the inbox, and their active photos, newest first. A refresh goes through the
// candidates of a library listing one after another: a project already held at its latest
// revision keeps its package, one found not to be an inbox is not opened again until its head
// changes, and a project that fails is counted and stays known. One refresh runs at a time; one
// asked for meanwhile runs once after it. Clearing, an account change or the object's end make
// a refresh in flight count for nothing. The one owner of the packages it opened: a package
// that no source keeps (no inbox mark, a stale refresh, replaced sources, the object gone) is
// disposed with its extraction folder. Lives on the UI thread.
class ViewerCloudInboxSources : public QObject
{
public:
    struct State
    {
        bool signedIn = false;
        bool loading = false;
        int failedSourceCount = 0; // candidates whose package could not be fetched or checked
        bool failedForSignIn = false; // one of them because the sign-in was no longer valid
        bool listingFresh = false; // the last library came from the server without an issue
        QList<ViewerCloudInboxSource> sources;
        QList<ViewerCapture> captures; // the active photos of every source, newest first
        QSet<QString> knownInboxIds; // projects last found to be inbox projects
        // Projects found not to be an inbox, with the revision key they were opened at.
        QHash<QString, QString> nonInboxRevisions;
        // Why each candidate of the last refresh failed, by project id.
        QHash<QString, QString> failures;
    };

    // The library listing a refresh checks against; read anew after every wait.
    using Listing = std::function<ViewerCloudLibrary()>;

    // `cloud` may be none (a program without a cloud): the inbox then stays signed out.
    explicit ViewerCloudInboxSources(ViewerCloudScreenService *cloud, QObject *parent = nullptr);
    ~ViewerCloudInboxSources() override;

    const State &state() const { return m_state; }
    // Told after every change of the state.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // Refreshes the inbox of `accountId` against `listing`. Ends when done; fails only with an
    // unexpected failure outside a single candidate's handling.
    QFuture<void> refresh(const QString &accountId, Listing listing);
    // Drops the inbox at once: a refresh in flight no longer counts.
    void clear();
    // Asked by the inbox's own refresh and after a move: the reloader when one is given (the
    // page's synchronisation drives the inbox then), else the library is loaded and refreshed
    // against.
    void reload();
    void setReloader(std::function<void()> reloader) { m_reloader = std::move(reloader); }
    // The signed-in account changed: the inbox is cleared, and reloaded unless a reloader drives
    // it.
    void followAccount(const std::optional<QString> &accountId);
    // The source of the project, when it is still one.
    std::optional<ViewerCloudInboxSource> sourceOf(const QString &projectId) const;
    // The package file each source was opened from, by project id.
    QString packageFileOf(const QString &projectId) const
    {
        return m_packageFiles.value(projectId);
    }

    // The order of the inbox: newest capture first, ties by their inbox key.
    static QList<ViewerCapture> activeCapturesOf(const QList<ViewerCloudInboxSource> &sources);

private:
    struct Refresh;
    using RefreshPtr = std::shared_ptr<Refresh>;
    using Package = std::shared_ptr<const ViewerProjectPackage>;

    bool isCurrent(const Refresh &run) const;
    void next(const RefreshPtr &run);
    void download(const RefreshPtr &run, const ViewerCloudProject &project);
    void check(const RefreshPtr &run, const ViewerCloudProject &project, const Package &package);
    void loadArchives(
        const RefreshPtr &run, const ViewerCloudProject &project, const Package &package);
    void keep(const RefreshPtr &run, const ViewerCloudProject &project, const Package &package,
        const QSet<QString> &archivedFolderIds);
    void fail(const RefreshPtr &run, const ViewerCloudProject &project, const QString &reason,
        std::exception_ptr failure = nullptr);
    void finish(const RefreshPtr &run);
    void stop(const RefreshPtr &run, std::exception_ptr failure = nullptr);
    void end(const RefreshPtr &run, std::exception_ptr failure);
    void changed();

    QPointer<ViewerCloudScreenService> m_cloud;
    State m_state;
    QHash<QString, QString> m_packageFiles;
    quint64 m_ticket = 0;
    bool m_reloadRequested = false;
    std::function<void()> m_reloader;
    std::optional<std::optional<QString>> m_followedAccount; // none before the first
    std::function<void()> m_onChanged;
};

} // namespace korvane
