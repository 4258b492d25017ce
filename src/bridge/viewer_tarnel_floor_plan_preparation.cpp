/*
 * Holds the result of one import and forwards the steps around publishing to the operations bound
 * at construction. Adoption is the one state that changes, and it decides whether dispose()
 * deletes the image files.
 */
#include "bridge/viewer_tarnel_floor_plan_preparation.h"

#include <QFile>

namespace korvane {

ViewerTarnelFloorPlanPreparation::ViewerTarnelFloorPlanPreparation(ViewerProjectPackage package,
    int changedCount, QStringList receiptIdentities, QStringList temporaryFiles,
    Operations operations)
    : m_package(std::move(package))
    , m_changedCount(changedCount)
    , m_receiptIdentities(std::move(receiptIdentities))
    , m_temporaryFiles(std::move(temporaryFiles))
    , m_operations(std::move(operations))
{
}

QFuture<void> ViewerTarnelFloorPlanPreparation::revalidate() const
{
    // All three operations must be set, since calling an empty std::function throws.
    return m_operations.revalidate();
}

QFuture<void> ViewerTarnelFloorPlanPreparation::recordFailure(
    std::exception_ptr failure, StillCurrent isCurrent) const
{
    return m_operations.recordFailure(std::move(failure), std::move(isCurrent));
}

QFuture<void> ViewerTarnelFloorPlanPreparation::commitReceipts(StillCurrent isCurrent) const
{
    // The identities go in as a copy, so the list stays readable afterwards.
    return m_operations.commitReceipts(m_receiptIdentities, std::move(isCurrent));
}

QFuture<void> ViewerTarnelFloorPlanPreparation::dispose() const
{
    // After adoption the prepared package still refers to these files, so adopt() must come before
    // dispose().
    if (!m_adopted) {
        for (const QString &file : m_temporaryFiles) {
            QFile::remove(file);
        }
    }
    return QtFuture::makeReadyFuture();
}

} // namespace korvane
