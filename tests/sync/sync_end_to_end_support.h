#pragma once

#include "../transfer/transfer_machine.h"

#include "model/korvane_viewer_package_reader.h"
#include "support/package_fixture.h"
#include "transfer/viewer_cloud_revision_publish.h"
#include "transfer/viewer_cloud_transfers.h"

#include <QFileInfo>

namespace korvane::testing {

// Publishes the sample package of `captures` photos as the first revision of its project;
// gives the package file.
inline QString publishSample(ViewerCloudService &service, const QString &folder, int captures)
{
    const QString file =
        PackageFixture::sample(captures).writeTo(folder + QStringLiteral("/sample.korvane"));
    const ViewerProjectPackage package = awaitLong(KorvaneViewerPackageReader().open(file));
    awaitLong(
        viewerCloudTransfersOf(service)->publish().publishVerifiedPackage(QFileInfo(file).size(),
            std::nullopt, ViewerCloudRevisionPublish::projectCreateKind(), *service.account(), file,
            package.project.id, package.project.name, package.project.updatedAt, package.sha256));
    awaitLong(package.dispose());
    return file;
}

} // namespace korvane::testing
