#include "workspace/structure/workspace_structure_cloud.h"

#include "base/failure.h"
#include "workspace/structure/structure_edit_page.h"

namespace korvane {

StructureEditPage::~StructureEditPage() = default;
WorkspaceStructureCloud::~WorkspaceStructureCloud() = default;

QFuture<void> WorkspaceStructureCloud::publishPackage(
    const ViewerCloudRevisionArtifact &artifact, const QString &cloudProjectId)
{
    Q_UNUSED(artifact);
    Q_UNUSED(cloudProjectId);
    // Never reached without a cloud project: the edits are refused before they publish.
    return QtFuture::makeExceptionalFuture(
        std::make_exception_ptr(Failure(QStringLiteral("Korvane Cloud ni na voljo."))));
}

QFuture<void> WorkspaceStructureCloud::refreshCloudProjects()
{
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
