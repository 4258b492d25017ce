#pragma once

#include "model/viewer_project_package.h"
#include "shell/page/page_view_state.h"

#include <QString>

#include <optional>

class QWidget;

namespace korvane {

// What the structure edits read and change of the main page.
class StructureEditPage
{
public:
    virtual ~StructureEditPage();

    // The page is still shown.
    virtual bool isMounted() const = 0;
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    // The flag held by the structure publish of `ticket`: an account change may take it back,
    // and the release then leaves the flag alone.
    virtual void holdBusy(quint64 ticket) = 0;
    virtual void releaseBusy(quint64 ticket) = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    // Whether the status shows a failure now, for texts that leave the flag as it is.
    virtual bool statusIsError() const = 0;

    virtual bool isEditMode() const = 0;
    // The account may edit the open project (no message).
    virtual bool canEdit() const = 0;
    // The edit gate: false after it showed its own refusal.
    virtual bool requireEditAccess() = 0;
    // An edit controller of the tab holds changes not yet saved or published.
    virtual bool hasDirtyEdits() const = 0;

    // The open package: the same object for as long as the same package stays open.
    virtual PagePackage package() const = 0;
    // The open package with its captures as the tab shows them (edited documents included).
    virtual std::optional<ViewerProjectPackage> displayPackage() const = 0;
    virtual std::optional<QString> accountId() const = 0;
    virtual int activeSessionIndex() const = 0;
    // Drops the capture being dragged from the tree, if any.
    virtual void clearDraggedTreeCapture() = 0;
    // Shows the open project's grid.
    virtual void showProjectGrid() = 0;
    virtual QWidget *dialogParent() const = 0;
};

} // namespace korvane
