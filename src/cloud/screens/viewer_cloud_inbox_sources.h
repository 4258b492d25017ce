#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace korvane {

class ViewerCloudScreenService;

// What the cloud inbox shows: the signed-in owner's inbox projects (named "Neurejeno") whose
// latest package is marked as the inbox, downloaded and opened on a worker, and their active
// photos, newest first. Loaded on request; an account change or a newer load makes an older
// one count for nothing. Owns the packages it opened: a package that is not kept (no inbox
// mark, a stale load, replaced sources, the object gone) is disposed with its extraction
// folder. Lives on the UI thread.
class ViewerCloudInboxSources : public QObject
{
public:
    struct State
    {
        bool signedIn = false;
        bool loading = false;
        int failedSourceCount = 0; // sources whose package could not be fetched or opened
        bool listingFresh = false; // the last library came from the server without an issue
        QList<ViewerCloudInboxSource> sources;
        QList<ViewerCapture> captures; // the active photos of every source, newest first
    };

    // `cloud` may be none (a program without a cloud): the inbox then stays signed out.
    explicit ViewerCloudInboxSources(ViewerCloudScreenService *cloud, QObject *parent = nullptr);
    ~ViewerCloudInboxSources() override;

    const State &state() const { return m_state; }
    // Told after every change of the state.
    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // Loads the library, then every inbox source's latest package, anew.
    void reload();
    // Reloads when the signed-in account is another one than the last one followed.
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
    struct Load;
    void openSources(const std::shared_ptr<Load> &load);
    void openSource(const std::shared_ptr<Load> &load, const ViewerCloudProject &project);
    void keepSource(const std::shared_ptr<Load> &load, const ViewerCloudProject &project,
        const QString &file, const ViewerProjectPackage &package);
    void finishSource(const std::shared_ptr<Load> &load);
    void replaceSources(State state, QHash<QString, QString> packageFiles);
    void changed();

    QPointer<ViewerCloudScreenService> m_cloud;
    State m_state;
    QHash<QString, QString> m_packageFiles;
    quint64 m_generation = 0;
    std::optional<std::optional<QString>> m_followedAccount; // none before the first
    std::function<void()> m_onChanged;
};

} // namespace korvane
