#pragma once

#include "base/background_outcome.h"
#include "model/korvane_capture.h"
#include "model/korvane_project.h"
#include "model/normalized_point.h"
#include "shell/page/page_view_state.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

// One capture to add to the open cloud project's next revision.
struct CloudRevisionCapture
{
    QString photoPath;
    int width = 0;
    int height = 0;
    QString folderId;
    QString spaceId;
    std::optional<QString> floorLevelId;
    KorvaneCaptureKind kind = KorvaneCaptureKind::photo;
    // The project with a floor level made for this import; none keeps the package's.
    std::optional<KorvaneProject> project;
    std::optional<QString> name; // none: the builder names it from the file
    std::optional<QString> originalFileName;
    // A linked photo: the floor plan it is linked from and the point of its marker there.
    std::optional<QString> linkedFromCaptureId;
    std::optional<NormalizedPoint> linkPosition;

    bool operator==(const CloudRevisionCapture &) const = default;
};

// A revision package built for publishing; its files stay until it is disposed.
class CloudRevisionPackage
{
public:
    virtual ~CloudRevisionPackage();
    // The id the added capture has in the new revision.
    virtual QString newCaptureId() const = 0;
    // Deletes the package's temporary folder; safe to call more than once.
    virtual void dispose() = 0;
};

// What the workspace's imports need of the cloud: the library's view of the open project, the
// builder of the next revision package, publishing it against the project's head, and the
// library refresh that opens the new revision. The program gives a refusing one until the cloud
// subsystems give a real one; tests give a fake.
class CloudImportGateway
{
public:
    virtual ~CloudImportGateway();

    // Whether this installation has a cloud service at all.
    virtual bool hasService() const = 0;
    // The SHA-256 of the latest revision of the project among the library's current and
    // archived projects; none when the library does not hold the project.
    virtual std::optional<QString> latestRevisionSha256(const QString &projectId) const = 0;
    // Builds the next revision package from the displayed package with `capture` added; fails
    // with the builder's own (Slovenian) failure when a package limit is reached.
    virtual QFuture<BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>> createPackage(
        const PagePackage &displayed, const CloudRevisionCapture &capture) = 0;
    // Publishes the package as the project's next revision; a head that moved meanwhile fails
    // with ViewerCloudHeadConflictException.
    virtual QFuture<BackgroundOutcome<bool>> publish(
        const std::shared_ptr<CloudRevisionPackage> &package, const QString &projectId) = 0;
    // Reloads the cloud library; the tab reaches a new revision through it. Ends when done.
    virtual QFuture<void> refreshProjects(bool background) = 0;
};

// No cloud service: nothing is in the library and nothing can be built or published.
class RefusingCloudImportGateway : public CloudImportGateway
{
public:
    bool hasService() const override { return false; }
    std::optional<QString> latestRevisionSha256(const QString &projectId) const override;
    QFuture<BackgroundOutcome<std::shared_ptr<CloudRevisionPackage>>> createPackage(
        const PagePackage &displayed, const CloudRevisionCapture &capture) override;
    QFuture<BackgroundOutcome<bool>> publish(
        const std::shared_ptr<CloudRevisionPackage> &package, const QString &projectId) override;
    QFuture<void> refreshProjects(bool background) override;
};

} // namespace korvane
