/*
 * Wraps the seam's earlier layout function in one that runs it first and then sets the seasonal
 * stage's factory, so this factory replaces one set before it.
 */
#include "app/wiring/viewer_winter_stage_part.h"

#include "seasonal/host/viewer_winter_stage.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/workspace_layout_page.h"
#include "workspace/layout/workspace_parts.h"

#include <QPointer>

namespace korvane {

namespace {

class WinterStagePart : public WorkspacePart
{
public:
    // The widget may already have been destroyed by a Qt parent; the guarded pointer is then null
    // and the delete does nothing.
    ~WinterStagePart() override { delete m_stage; }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        if (!m_stage) {
            m_stage = new ViewerWinterStage;
        }
        // Presentation mode alone doesn't hide the stage: with no capture shown it stays visible
        // and its sky allowed.
        const bool presenting = facts.presentationMode && facts.captureShown();
        m_stage->setSkyAllowed(!facts.captureShown());
        m_stage->setVisible(!presenting);
        return m_stage;
    }

private:
    QPointer<ViewerWinterStage> m_stage;
};

} // namespace

void useViewerWinterStage(KorvaneWorkspaceSeams &seams)
{
    seams.layoutParts = [previous = std::move(seams.layoutParts)](WorkspaceLayoutParts &parts,
                            KorvaneViewerPage &page, KorvaneWorkspaceController &workspace) {
        if (previous) {
            previous(parts, page, workspace);
        }
        parts.seasonalStage = [](WorkspaceLayoutActions &) -> std::unique_ptr<WorkspacePart> {
            return std::make_unique<WinterStagePart>();
        };
    };
}

} // namespace korvane
