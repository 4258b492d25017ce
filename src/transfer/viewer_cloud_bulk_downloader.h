#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

class ViewerCloudRevisionDownloads;

// Reported before each project is handled.
struct ViewerCloudBulkDownloadProgress
{
    int number = 0; // 1 for the first project of the run
    int count = 0;
    QString projectName;

    bool operator==(const ViewerCloudBulkDownloadProgress &) const = default;
};

enum class ViewerCloudBulkDownloadDisposition { downloaded, alreadyPresent, failed };

struct ViewerCloudBulkDownloadItem
{
    ViewerCloudProject project;
    ViewerCloudBulkDownloadDisposition disposition = ViewerCloudBulkDownloadDisposition::failed;
    std::optional<QString> file; // none for a failed project

    bool operator==(const ViewerCloudBulkDownloadItem &) const = default;
};

struct ViewerCloudBulkDownloadResult
{
    QString folder;
    QList<ViewerCloudBulkDownloadItem> items; // in the order of the projects

    bool operator==(const ViewerCloudBulkDownloadResult &) const = default;

    int downloadedCount() const { return countOf(ViewerCloudBulkDownloadDisposition::downloaded); }
    int alreadyPresentCount() const
    {
        return countOf(ViewerCloudBulkDownloadDisposition::alreadyPresent);
    }
    int failedCount() const { return countOf(ViewerCloudBulkDownloadDisposition::failed); }
    bool succeeded() const { return failedCount() == 0; }

private:
    int countOf(ViewerCloudBulkDownloadDisposition disposition) const;
};

// Saves the latest revision of many cloud projects into one folder: each under a safe,
// unique name from the project's name, skipped when the folder already holds it, otherwise
// downloaded through the verified package download, copied and verified again. One project's
// failure never stops the others, and leaves no partial file. Stateless.
class ViewerCloudBulkDownloader
{
public:
    using Progress = std::function<void(const ViewerCloudBulkDownloadProgress &)>;

    // Call on the UI thread; `downloads` must outlive the returned future. Fails only with
    // FileException "Izbrana ciljna mapa ne obstaja." when the folder does not exist.
    QFuture<ViewerCloudBulkDownloadResult> downloadLatestProjects(const QString &folder,
        ViewerCloudRevisionDownloads &downloads, Progress progress,
        const QList<ViewerCloudProject> &projects) const;
};

} // namespace korvane
