#pragma once

#include "model/viewer_edited_package_service.h"
#include "workspace/structure/structure_draft_publisher.h"

#include <QObject>

#include <memory>

namespace korvane {

class StructureEditPage;
class WorkspaceStructureCloud;
class WorkspaceStructureDialogs;

// The owner edits the open cloud project's floor levels in the floor-level manager, and the
// saved list is published as a new revision whose project carries it. Floor levels of a
// project linked to the sibling program are edited there.
class FloorLevelsFlow : public QObject
{
    Q_OBJECT

public:
    FloorLevelsFlow(StructureEditPage &page, WorkspaceStructureCloud &cloud,
        WorkspaceStructureDialogs &dialogs, QObject *parent = nullptr);
    ~FloorLevelsFlow() override;

    void setWriter(StructureDraftPublisher::Writer writer) { m_writer = std::move(writer); }

    // Asynchronous; outcomes are status texts.
    void manageFloorLevels();

private:
    struct Run;
    void publish(std::shared_ptr<Run> run);
    void failed(std::shared_ptr<Run> run, std::exception_ptr failure);
    void finish(const std::shared_ptr<Run> &run);

    StructureEditPage &m_page;
    WorkspaceStructureCloud &m_cloud;
    WorkspaceStructureDialogs &m_dialogs;
    StructureDraftPublisher::Writer m_writer;
};

} // namespace korvane
