#pragma once

#include "shell/page/page_hooks.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudImportChoices;
class CloudImportDialogs;
class CloudImportGateway;
class CloudImportPage;
class CloudRevisionPublish;
class FileDialogService;
struct ViewerProjectPackage;

// Adds a photo to a space of the open cloud project as its next revision: from the editor
// toolbar or the empty photo area through the photo chooser, or dropped on the project tree.
// Refusals and failures end in the page's status; nothing reaches the caller.
class CloudPhotoImport : public QObject
{
public:
    CloudPhotoImport(CloudImportPage &page, CloudImportGateway &gateway,
        CloudImportDialogs &dialogs, std::shared_ptr<FileDialogService> fileDialog,
        CloudRevisionPublish &publish, QObject *parent = nullptr);

    // Without `photoPath` the user picks the photo; without `targetSpaceId` the space is the
    // only one or the user's choice. `done` runs once when the import has ended, on every path.
    void addPhotoToCloudProject(const std::optional<QString> &photoPath,
        const std::optional<QString> &targetSpaceId, std::function<void()> done = {});
    // The tree marks `target` while its photo is imported.
    void importDroppedPhoto(const QString &path, const PagePhotoDropTarget &target);

private:
    struct Run;
    void withPhoto(const std::shared_ptr<Run> &run, const QString &photoPath);
    void withSpace(
        const std::shared_ptr<Run> &run, const QString &photoPath, const QString &spaceId);
    bool isCurrent(const Run &run) const;

    CloudImportPage &m_page;
    CloudImportGateway &m_gateway;
    CloudImportDialogs &m_dialogs;
    std::shared_ptr<FileDialogService> m_fileDialog;
    CloudRevisionPublish &m_publish;
};

} // namespace korvane
