/*
 * Finds captures by id and deletes a package's extraction folder. Disposal first has the source
 * store drop the folder's waiting photo loads and wait for running ones, so none still writes
 * there when the background deletion starts.
 */
#include "model/viewer_project_package.h"

#include "base/background_work.h"
#include "model/viewer_source_store.h"

#include <QDir>

namespace korvane {

namespace {

void deleteExtractionFolder(const QString &folder)
{
    if (!folder.isEmpty() && QDir(folder).exists()) {
        QDir(folder).removeRecursively();
    }
}

} // namespace

const ViewerCapture *ViewerProjectPackage::captureById(const QString &captureId) const
{
    // The pointer refers into this package's list and is valid only as long as that list.
    for (const ViewerCapture &capture : captures) {
        if (capture.capture.id == captureId) {
            return &capture;
        }
    }
    return nullptr;
}

QFuture<void> ViewerProjectPackage::dispose() const
{
    const QString folder = extractionDirectory;
    // The store finishes the release on this thread, where `then` is safe.
    return ViewerSourceStore::release(folder).then(
        backgroundPool(), [folder] { deleteExtractionFolder(folder); });
}

void ViewerProjectPackage::removeExtractionFolder() const
{
    deleteExtractionFolder(extractionDirectory);
}

} // namespace korvane
