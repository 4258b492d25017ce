#pragma once

#include "model/normalized_point.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvane {

class CloudImportChoices;
class CloudImportDialogs;
class CloudImportGateway;
class CloudImportPage;
class CloudRevisionPublish;
class FileDialogService;
struct PreparedFloorPlan;

// Two more captures the owner adds to the open cloud project, each published at once: a floor
// plan imported from an image, a PDF page or an ASCII DXF drawing into a chosen floor level and
// space, and a photo dropped on a point of the open floor plan, linked from it by a marker
// there. Refusals and failures end in the page's status.
class CloudFloorPlanImport : public QObject
{
public:
    CloudFloorPlanImport(CloudImportPage &page, CloudImportGateway &gateway,
        CloudImportDialogs &dialogs, CloudImportChoices &choices,
        std::shared_ptr<FileDialogService> fileDialog, CloudRevisionPublish &publish,
        QObject *parent = nullptr);

    void importFloorPlanToCloudProject();
    void addLinkedPhotoToFloorPlan(const QString &photoPath, const NormalizedPoint &point);

private:
    struct Run;
    // The texts of the three refusals before an import may start.
    struct Refusals
    {
        QString notOwner; // not the owner's project in the library, or no cloud
        QString unsavedEdits;
        QString olderRevision;
    };
    // The open cloud project's id when the owner may add to its latest revision now; else the
    // status says why and none.
    std::optional<QString> currentCloudProject(const Refusals &refusals);
    void chooseLevel(const std::shared_ptr<Run> &run);
    void prepare(const std::shared_ptr<Run> &run);
    void prepared(const std::shared_ptr<Run> &run, const PreparedFloorPlan &plan);
    void publishPlan(const std::shared_ptr<Run> &run, const PreparedFloorPlan &plan);
    bool isCurrent(const Run &run) const;

    CloudImportPage &m_page;
    CloudImportGateway &m_gateway;
    CloudImportDialogs &m_dialogs;
    CloudImportChoices &m_choices;
    std::shared_ptr<FileDialogService> m_fileDialog;
    CloudRevisionPublish &m_publish;
};

} // namespace korvane
