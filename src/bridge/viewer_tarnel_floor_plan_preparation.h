#pragma once

#include "model/viewer_project_package.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace korvane {

// What one floor-plan import made of the open package: a new package with the new and
// changed floor-plan captures, folders and spaces (the open package itself is never
// changed), and the operations its caller needs around publishing it, bound to the run.
//
// The caller either adopts it (its image files then belong to the prepared package and go
// with the package's extraction folder) or not; dispose() deletes the image files of one
// that was not adopted.
class ViewerTarnelFloorPlanPreparation
{
public:
    using StillCurrent = std::function<bool()>;

    // The run's operations, bound to its values.
    struct Operations
    {
        // Checks again that every plan the run looked up is still the one in the cloud.
        std::function<QFuture<void>()> revalidate;
        // Records a failure of a step after the import as a hold.
        std::function<QFuture<void>(std::exception_ptr, StillCurrent)> recordFailure;
        // Writes the receipts of the given identities.
        std::function<QFuture<void>(QStringList, StillCurrent)> commitReceipts;
    };

    ViewerTarnelFloorPlanPreparation(ViewerProjectPackage package, int changedCount,
        QStringList receiptIdentities, QStringList temporaryFiles, Operations operations);

    const ViewerProjectPackage &package() const { return m_package; }
    // Captures created or changed: new or replaced plans, door-plan or note updates, photos
    // newly linked to a plan.
    int changedCount() const { return m_changedCount; }
    // Of every plan present in its current form, in the snapshot's order; plans skipped for
    // a receipt are not listed.
    const QStringList &receiptIdentities() const { return m_receiptIdentities; }
    // The image files the run wrote into the package's extraction folder.
    const QStringList &temporaryFiles() const { return m_temporaryFiles; }
    bool isAdopted() const { return m_adopted; }

    // Fails with FormatException "Prejeti tloris ni več aktualen." when a plan is no longer
    // current, and with ViewerTarnelFloorPlanDeferred when the caller's state changed.
    QFuture<void> revalidate() const;
    QFuture<void> recordFailure(std::exception_ptr failure, StillCurrent isCurrent) const;
    // After the prepared package reached the cloud, or nothing had to change.
    QFuture<void> commitReceipts(StillCurrent isCurrent) const;
    void adopt() { m_adopted = true; }
    // Unless adopted, deletes each temporary file (not the folders holding them); file-system
    // failures are ignored.
    QFuture<void> dispose() const;

private:
    ViewerProjectPackage m_package;
    int m_changedCount = 0;
    QStringList m_receiptIdentities;
    QStringList m_temporaryFiles;
    Operations m_operations;
    bool m_adopted = false;
};

} // namespace korvane
