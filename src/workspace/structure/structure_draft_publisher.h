#pragma once

#include "floorplans/structure/viewer_project_structure_draft.h"
#include "model/viewer_edited_package_service.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class StructureEditPage;
class WorkspaceStructureCloud;

// Turns a structure draft into a new cloud revision of the open project: writes the complete
// revision package, publishes it against the head the open package came from and refreshes the
// library. One edit at a time owns the page (its ticket); a result that arrives after the user
// moved on to another tab, account, project or revision changes nothing.
class StructureDraftPublisher : public QObject
{
    Q_OBJECT

public:
    using Writer = std::function<QFuture<ViewerCloudRevisionArtifact>(const ViewerProjectPackage &,
        const ViewerEditedPackageService::Documents &, const QString &,
        const ViewerRevisionOverrides &)>;

    StructureDraftPublisher(
        StructureEditPage &page, WorkspaceStructureCloud &cloud, QObject *parent = nullptr);
    ~StructureDraftPublisher() override;

    // Writes with ViewerEditedPackageService.
    static Writer defaultWriter();
    // Tests write revisions of their own.
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // Publishes `draft`, showing `progress` meanwhile and `success` at the end. Does nothing
    // while the page is busy or structure edits are not possible. A head conflict is shown
    // here and ends the future normally; any other failure fails the future for the caller to
    // word. The written revision is always disposed.
    QFuture<void> publish(
        const ViewerProjectStructureDraft &draft, const QString &progress, const QString &success);

    // The ticket of the structure edit being published, if any (the grids and the floor-plan
    // targets stay usable meanwhile).
    std::optional<quint64> runningEdit() const { return m_editOperation; }

private:
    struct Run;
    bool ownsPage(const Run &run) const;
    void published(std::shared_ptr<Run> run);
    void failed(std::shared_ptr<Run> run, std::exception_ptr failure);
    void finish(const std::shared_ptr<Run> &run, std::exception_ptr failure = nullptr);

    StructureEditPage &m_page;
    WorkspaceStructureCloud &m_cloud;
    Writer m_writer;
    quint64 m_draftGeneration = 0;
    std::optional<quint64> m_editOperation;
};

} // namespace korvane
