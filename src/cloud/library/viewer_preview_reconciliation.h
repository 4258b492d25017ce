#pragma once

#include "cloud/library/viewer_cloud_backup.h"
#include "cloud/viewer_cloud_account.h"

#include <QList>

namespace korvane {

// What a successful library load hands on: the account's revisions, some of which may have a
// preview made on this machine that still waits for publication. The preview cache fills it
// in; the default does nothing.
class ViewerPreviewReconciliation
{
public:
    virtual ~ViewerPreviewReconciliation() = default;

    // Starts the reconciliation in the background unless one runs; returns at once and never
    // fails to its caller.
    virtual void schedule(
        const QList<ViewerCloudBackup> &revisions, const ViewerCloudAccount &account)
    {
        Q_UNUSED(revisions);
        Q_UNUSED(account);
    }
};

} // namespace korvane
