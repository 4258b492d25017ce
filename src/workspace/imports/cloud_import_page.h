#pragma once

#include "model/viewer_project_package.h"
#include "shell/page/page_hooks.h"
#include "shell/page/page_view_state.h"

#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// What the imports into the open cloud project read and change of the page.
class CloudImportPage
{
public:
    virtual ~CloudImportPage();

    // The edit gate: false when editing is refused, after it showed its own status text.
    virtual bool requireEditAccess() = 0;
    // Mounted and not disposing: asked after every awaited step.
    virtual bool isActive() const = 0;
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    virtual QWidget *dialogParent() const = 0;

    // The open package; the same object for as long as the same package stays open.
    virtual PagePackage package() const = 0;
    // The open package with the tab's edited captures.
    virtual PagePackage displayPackage() const = 0;
    // The selected capture with the tab's edits applied.
    virtual std::optional<ViewerCapture> selectedCapture() const = 0;
    virtual std::optional<QString> cloudProjectId() const = 0;
    virtual std::optional<QString> cloudOwnerId() const = 0;
    virtual std::optional<QString> accountId() const = 0;
    // Editing is allowed and the tab is the signed-in owner's cloud project.
    virtual bool canMutateCloudProject() const = 0;
    // The tab holds edits not saved, or not published.
    virtual bool hasDirtyEdits() const = 0;

    // The project tree highlights where a dropped photo goes, while it is imported.
    virtual void setPhotoDropTarget(const std::optional<PagePhotoDropTarget> &target) = 0;
    // The capture ids "Nazaj na tloris" returns to.
    virtual void clearBackStack() = 0;
    virtual void pushBackStack(const QString &captureId) = 0;
    // Whether the open package has a capture with this id.
    virtual bool holdsCapture(const QString &captureId) const = 0;
    // Shows the open package's capture with this id, when it has one.
    virtual void selectCapture(const QString &captureId) = 0;
};

} // namespace korvane
