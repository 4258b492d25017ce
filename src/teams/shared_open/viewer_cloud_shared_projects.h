#pragma once

#include "teams/viewer_shared_project_preview_gateway.h"
#include "teams/viewer_team_opened_project.h"
#include "teams/viewer_team_project_preview.h"

#include <QFuture>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace korvane {

class ViewerCloudLibraryLoadScope;
class ViewerCloudRevisionDownload;
class ViewerCloudService;
class ViewerTeamService;

// Projects other owners share with the signed-in member: opened read-only from a verified
// download of their current revision in a folder of their own ("korvane-shared-*", owner-only,
// never the package cache), revalidated while their tab stays open, and pictured on their
// cards. Every operation runs in a load scope of the signed-in account and reads the shared
// project before and after its work, handing out nothing whose revision changed meanwhile.
//
// UI thread. Disposing it disposes every project it opened that is still open.
class ViewerCloudSharedProjects : public QObject, public ViewerSharedProjectPreviewGateway
{
    Q_OBJECT

public:
    static constexpr auto kFolderPrefix = "korvane-shared-";
    static constexpr auto kPackageFileName = "project.korvane";

    ViewerCloudSharedProjects(ViewerCloudService &service, ViewerTeamService &teams,
        ViewerCloudRevisionDownload &downloads, QObject *parent = nullptr);
    ~ViewerCloudSharedProjects() override;

    // The shared project's current revision, downloaded and verified. ViewerTeamException
    // signInRequired without an account or after disposal, invalidData for a file that fails
    // its size or SHA-256, conflict when the revision changed during the download; a failed
    // open leaves no folder behind.
    QFuture<std::shared_ptr<ViewerTeamOpenedProject>> openSharedProject(
        const ViewerTeamSharedProject &shared);
    // The shared project read afresh and recorded in `opened`, whose file must still verify:
    // accountChanged when it is closed or another account opened it, conflict when its
    // identity or revision moved, invalidData when its file was altered.
    QFuture<ViewerTeamSharedProject> revalidateSharedProject(
        const std::shared_ptr<ViewerTeamOpenedProject> &opened);
    // The card picture of a shared project, or none without a picture source, an account or
    // after disposal; invalidData for a picture that fails its checks, conflict when the card
    // changed while it was fetched.
    QFuture<std::optional<ViewerTeamProjectPreview>> loadSharedProjectPreview(
        const ViewerTeamSharedProject &shared) override;

    int openCount() const { return int(m_openedBy.size()); }
    void dispose();

private:
    using Scope = std::shared_ptr<ViewerCloudLibraryLoadScope>;

    bool isUsable() const;
    Scope openScope(const QString &accountId);
    void closeScope(const Scope &scope);
    // The account that opened `opened`, while it is open.
    std::optional<QString> openerOf(const ViewerTeamOpenedProject *opened) const;
    QFuture<void> downloadRevision(
        const ViewerCloudBackup &revision, const QString &file, const Scope &scope);
    QFuture<ViewerTeamProjectPreviewMetadata> readPreviewMetadata(
        const ViewerTeamSharedProject &shared, const Scope &scope);
    std::shared_ptr<ViewerTeamOpenedProject> keepOpened(const ViewerTeamSharedProject &project,
        const QString &file, const QString &folder, const QString &accountId);

    ViewerCloudService &m_service;
    ViewerTeamService &m_teams;
    ViewerCloudRevisionDownload &m_downloads;
    bool m_disposed = false;
    std::map<const ViewerTeamOpenedProject *, QString> m_openedBy;
    std::map<const ViewerTeamOpenedProject *, std::weak_ptr<ViewerTeamOpenedProject>> m_opened;
    std::set<Scope> m_scopes;
};

} // namespace korvane
