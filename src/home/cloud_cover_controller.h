#pragma once

#include "base/async.h"
#include "cloud/library/viewer_cloud_library.h"
#include "home/cloud_cover_cloud.h"
#include "home/cloud_project_cover_picker_dialog.h"
#include "shell/page/page_project_cover.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudLibraryState;
class KorvaneViewerPage;

// What the covers read of the cards' previews: the photos a rendered preview counts, and a
// fresh try of a card's preview after its cover changed. By default there is no rendered
// preview, so a card with archived photos shows no cover, and nothing is tried again.
class CloudCoverPreviews
{
public:
    virtual ~CloudCoverPreviews();
    // The capture ids the card's current rendered preview counts; none without one.
    virtual std::optional<QSet<QString>> previewCaptureIds(const ViewerCloudProject &project) const
    {
        Q_UNUSED(project);
        return std::nullopt;
    }
    virtual void retryPreview(const ViewerCloudProject &project) { Q_UNUSED(project); }
};

// The page's project covers: the owner's chosen photo of a cloud project shown over its
// card's whole picture in place of the automatic preview. It keeps the covers the cards may
// use (by project id), loads them from the page's cover store at every library refresh and
// brings them in line with the cloud's card-image selections (a cover chosen or reset on
// another device arrives at the next refresh), and carries out the owner's choice through the
// picker, going back to the automatic preview included. One per page, a child of it; each
// step after a wait goes on only while the page is active and the same account is signed in.
class CloudCoverController : public QObject
{
    Q_OBJECT

public:
    struct Sources
    {
        std::unique_ptr<CloudCoverCloud> cloud; // none: no cloud service
        std::shared_ptr<CloudCoverPreviews> previews; // none: the default above
        // The page's cloud library; none: nothing listed.
        std::function<CloudLibraryState *()> library;
        CloudProjectCoverPicker picker; // none: the picker dialog over the page
    };

    CloudCoverController(KorvaneViewerPage &page, Sources sources);
    ~CloudCoverController() override;

    // The page's own; none before the program made one.
    static CloudCoverController *of(const KorvaneViewerPage &page);

    const QHash<QString, ViewerProjectCover> &covers() const { return m_covers; }

    // Loads the stored covers of `projects` for `accountId`, keeps those their selection still
    // names, then fetches the cloud's selected images that the store lacks. Ends when every
    // step has ended; never fails, and a newer load or an account change drops its results.
    QFuture<void> loadStoredProjectCovers(
        const QList<ViewerCloudProject> &projects, const QString &accountId);
    // The cover the project's card may show.
    std::optional<ViewerProjectCover> cloudCardCover(const ViewerCloudProject &project) const;
    // The owner's cover action from the card's menu. Ends when it has ended; never fails.
    QFuture<void> chooseCloudProjectCover(const ViewerCloudProject &project);

    // After a library was installed: the covers of projects no longer listed are forgotten.
    void prune(const ViewerCloudLibrary &library);
    // The account changed: every cover is forgotten and loads in flight no longer count.
    void clearAccountState();

Q_SIGNALS:
    // The covers changed: the cards are built again.
    void changed();

private:
    struct Load;
    struct Choice;

    bool isCurrentAccount(const QString &accountId) const;
    bool isLoadCurrent(const Load &load) const;
    std::optional<ViewerCloudProject> listedProject(const QString &projectId) const;
    QSet<QString> archivedPhotoIds(const QString &projectId) const;
    QSet<QString> archivedFolderIds(const QString &projectId) const;
    bool usesProjection(const ViewerCloudProject &project) const;
    void coversChanged();

    void storedCoversLoaded(const std::shared_ptr<Load> &load);
    void syncSelectedImage(const std::shared_ptr<Load> &load, const ViewerCloudProject &project);

    bool mayChoose(const ViewerCloudProject &project);
    void sourceReady(const std::shared_ptr<Choice> &choice);
    void chosen(
        const std::shared_ptr<Choice> &choice, const std::optional<ProjectCoverChoice> &result);
    void resetCover(const std::shared_ptr<Choice> &choice);
    void resetSettled(const std::shared_ptr<Choice> &choice,
        const std::optional<ViewerCloudProjectCardImageSelection> &selection);
    void selectCover(const std::shared_ptr<Choice> &choice, const ViewerCapture &capture);
    void coverSelected(const std::shared_ptr<Choice> &choice,
        const ViewerCloudProjectCardImageMetadata &image, const QByteArray &jpeg);
    void failed(const std::shared_ptr<Choice> &choice, std::exception_ptr failure);
    void finish(const std::shared_ptr<Choice> &choice);

    QPointer<KorvaneViewerPage> m_page;
    Sources m_sources;
    QHash<QString, ViewerProjectCover> m_covers; // by project id
    GenerationTicket m_loadTicket;
};

} // namespace korvane
