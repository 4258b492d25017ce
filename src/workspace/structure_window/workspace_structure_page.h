/*
 * Declares the adapter through which the structure edits read and steer the page without knowing
 * the workspace controller. It keeps no state of its own beyond a reference to that controller.
 */
#pragma once

#include "workspace/structure/structure_edit_page.h"

namespace korvane {

class KorvaneWorkspaceController;

// The structure edits' view of the real page, read through the workspace.
class WorkspaceStructurePage : public StructureEditPage
{
public:
    explicit WorkspaceStructurePage(KorvaneWorkspaceController &workspace);

    bool isMounted() const override;
    bool isBusy() const override;
    void setBusy(bool busy) override;
    void holdBusy(quint64 ticket) override;
    void releaseBusy(quint64 ticket) override;
    void setStatus(const QString &text, bool isError) override;
    bool statusIsError() const override;
    bool isEditMode() const override;
    bool canEdit() const override;
    bool requireEditAccess() override;
    bool hasDirtyEdits() const override;
    PagePackage package() const override;
    // Unlike `package()`, this is a separate copy with the captures in effect; it is empty when no
    // package is open.
    std::optional<ViewerProjectPackage> displayPackage() const override;
    std::optional<QString> accountId() const override;
    int activeSessionIndex() const override;
    void clearDraggedTreeCapture() override;
    void showProjectGrid() override;
    QWidget *dialogParent() const override;

private:
    // Not owned; the controller must outlive this object.
    KorvaneWorkspaceController &m_workspace;
};

} // namespace korvane
