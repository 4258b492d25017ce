#include "model/viewer_project_package.h"

#include "model/viewer_source_store.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

const ViewerCapture *ViewerProjectPackage::captureById(const QString &captureId) const
{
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
    return ViewerSourceStore::release(folder).then(QtFuture::Launch::Async, [folder] {
        if (!folder.isEmpty() && QDir(folder).exists()) {
            QDir(folder).removeRecursively();
        }
    });
}

} // namespace korvane
