#pragma once

#include "workspace/printing/viewport_printing.h"

namespace korvane {

class KorvaneViewerPage;

// The main page as printing the visible view sees it: its busy flag, status and liveness, the
// selected capture's photo name and the photo view of the workspace.
class WorkspaceViewportPrintPage : public ViewportPrintPage
{
public:
    WorkspaceViewportPrintPage(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace);

    bool isBusy() const override;
    bool isActive() const override;
    void setStatus(const QString &text, bool isError) override;
    std::optional<QString> selectedPhotoName() const override;
    bool hasCanvas() const override;
    QByteArray visibleViewportPng() override;
    QObject *context() const override;

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
};

} // namespace korvane
