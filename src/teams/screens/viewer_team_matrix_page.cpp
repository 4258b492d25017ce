/*
 * Fills the team dialog's page with the table of members against projects. It copies the
 * controller's current admin data and frame flags into an options struct, hands that to the table
 * widget, and routes the table's callbacks back to the controller. Granting access goes straight
 * through, while withdrawing it passes a review first. The callbacks hold the controller by
 * reference, so it must outlive the widgets built here.
 */
#include "cloud/screens/cloud_screen_parts.h"
#include "teams/screens/viewer_team_access_matrix.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_pages_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

void addViewerTeamMatrix(ViewerTeamPageContext context, QVBoxLayout &page)
{
    ViewerTeamDialogController &controller = context.controller;
    // Without admin data the page stays empty; the dereferences below rely on this return.
    if (!controller.admin()) {
        return;
    }
    const ViewerTeamDialogFrame &frame = controller.frame();
    QLabel *name = teamText(controller.admin()->team.name, true);
    page.addWidget(teamRow({ name,
        teamButton(
            QStringLiteral("Osveži"), [&controller] { controller.refreshMatrix(); },
            !frame.busy && !frame.confirmation, cloudGlyphs::refresh,
            QStringLiteral("team-matrix-refresh")) }));
    if (controller.isAccessStale()) {
        QLabel *stale = teamText(QStringLiteral("Tabela še ni sveže preverjena. Urejanje bo na "
                                                "voljo po uspešni osvežitvi."));
        stale->setObjectName(QStringLiteral("team-matrix-stale"));
        page.addWidget(stale);
    }
    ViewerTeamAccessMatrixOptions options;
    options.snapshot = *controller.admin();
    options.editable =
        !frame.busy && !frame.blocked && !controller.isAccessStale() && !frame.confirmation;
    options.onAccessChanged = [&controller](const ViewerTeamMember &member,
                                  const ViewerTeamProjectRef &project, bool allowed) {
        if (allowed) {
            controller.setMatrixAccess(member, project, true);
        } else {
            // The last lambda copies member and project, since it may run after this handler has
            // returned and its reference parameters are gone.
            controller.reviewRevocation(member, project, [&controller, member, project] {
                controller.setMatrixAccess(member, project, false);
            });
        }
    };
    options.onOpenMember = [&controller](const ViewerTeamMember &member,
                               const ViewerTeamProjectRef &) { controller.selectMember(member); };
    options.now = controller.now();
    // The table's area: the dialog's width within the window, less the frame's paddings.
    options.windowHeight = context.window.height();
    // The smaller of window and dialog limit wins: a window of 800 with a limit of 1000 gives
    // min(752, 1000) - 48 = 704, and a limit of 600 gives 552.
    const int areaWidth = std::min(context.window.width() - 48, controller.maxWidth()) - 48;
    auto *matrix =
        new ViewerTeamAccessMatrix(std::move(options), controller.matrixState(), areaWidth);
    matrix->setObjectName(QStringLiteral("team-access-matrix-body"));
    page.addWidget(matrix);
}

} // namespace korvane
