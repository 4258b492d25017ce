#pragma once

#include "look/viewer_modal_dialog.h"
#include "transfer/viewer_cloud_bulk_downloader.h"

namespace korvane {

// What a bulk download of cloud projects came to: the folder, the counts of newly downloaded,
// already saved and failed projects, and the projects to download again. It stays until its
// "Končano" button: neither Escape nor a press beside it closes it. The content scrolls when
// it is taller than the window.
class ViewerCloudBulkDownloadResultDialog : public ViewerModalDialog
{
public:
    ViewerCloudBulkDownloadResultDialog(
        const ViewerCloudBulkDownloadResult &result, QWidget *parent = nullptr);

    // Opens the dialog over `parent`'s window; it deletes itself when closed.
    static ViewerCloudBulkDownloadResultDialog *showOver(
        QWidget *parent, const ViewerCloudBulkDownloadResult &result);

    const ViewerCloudBulkDownloadResult &result() const { return m_result; }

    void reject() override; // only "Končano" closes it

private:
    ViewerCloudBulkDownloadResult m_result;
};

} // namespace korvane
