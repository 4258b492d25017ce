/*
 * Shows one shared project as a library card and keeps it in step with the inputs it is given. The
 * constructor and setInputs both end in refresh, which applies whatever can change on a standing
 * card. build runs before it when the identity or name differs, because those are fixed in the
 * card's frame. The click handlers and the tooltip read m_inputs when they run, so they follow the
 * latest inputs.
 */
#include "teams/screens/viewer_shared_project_card.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/card_hover_tooltip.h"
#include "home/home_glyphs.h"
#include "library/viewer_library_project_card.h"
#include "library/viewer_library_project_origin.h"
#include "teams/screens/team_glyphs_p.h"
#include "teams/screens/viewer_shared_project_picture.h"
#include "teams/viewer_shared_projects_rules.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A copy runs: the action may give this card new inputs, or take it away, while it runs.
void runCardAction(const std::function<void()> &action)
{
    guardedCallCopy(logFailure, action);
}

} // namespace

ViewerSharedProjectCard::ViewerSharedProjectCard(
    ViewerSharedProjectCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The text is made on demand from m_inputs, so new inputs need no call to the tooltip.
    m_tooltip = new CardHoverTooltip(
        this, [this] { return viewerSharedCardTooltip(m_inputs.project, m_inputs.badge); });
    build();
}

// Makes the frame anew: picture, access button, origin chip and title, with the keys derived from
// the identity. It ends in refresh, since the new parts hold none of the changeable state yet.
void ViewerSharedProjectCard::build()
{
    // On the first build m_card is null, and deleting null does nothing.
    delete m_card;
    const QString identity = m_inputs.project.identity();
    m_picture = new ViewerSharedProjectPicture;
    m_access =
        cloudButton(QStringLiteral("Dostop"), QStringLiteral("shared-project-access-") + identity,
            ViewerButtonKind::text, homeGlyphs::people, this);
    connect(m_access, &QPushButton::clicked, this, [this] {
        if (m_inputs.enabled) {
            runCardAction(m_inputs.showAccess);
        }
    });
    ViewerLibraryProjectCardInputs card;
    card.key = QStringLiteral("shared-project-") + identity;
    card.header = new ViewerLibraryProjectOrigin(teamGlyphs::folderShared,
        QStringLiteral("Deljeno z mano"), QStringLiteral("shared-project-origin-") + identity);
    card.preview = m_picture;
    card.title = m_inputs.project.project.projectName;
    card.action = m_access;
    m_card = new ViewerLibraryProjectCard(std::move(card), this);
    layout()->addWidget(m_card);
    refresh();
}

void ViewerSharedProjectCard::setInputs(ViewerSharedProjectCardInputs inputs)
{
    // Compared before the move below overwrites the old inputs. If only the badge or `opening`
    // changes, the frame stays and refresh is enough; a renamed project gets a new frame.
    const bool sameFrame = inputs.project.identity() == m_inputs.project.identity()
        && inputs.project.project.projectName == m_inputs.project.project.projectName;
    m_inputs = std::move(inputs);
    if (!sameFrame) {
        build();
        return;
    }
    refresh();
}

void ViewerSharedProjectCard::refresh()
{
    const ViewerSharedProjectCardInputs &inputs = m_inputs;
    setAccessibleName(QStringLiteral("Odpri projekt ") + inputs.project.project.projectName);
    m_card->tapArea()->setAccessibleName(accessibleName());
    // The card gets an empty function when opening is disabled or no `open` is given. Otherwise
    // the handler checks `enabled` again and calls the `open` held at the time of the tap, not the
    // one present when it was set.
    m_card->setOnTap(inputs.enabled && inputs.open ? std::function<void()>([this] {
        if (m_inputs.enabled) {
            runCardAction(m_inputs.open);
        }
    })
                                                   : std::function<void()>());
    m_access->setEnabled(inputs.enabled);
    ViewerSharedPictureInputs picture;
    picture.identity = inputs.project.identity();
    // Without a preview the bytes and the count keep their defaults.
    if (inputs.preview) {
        picture.imageBytes = inputs.preview->imageBytes;
        picture.captureCount = inputs.preview->captureCount;
    }
    picture.badge = inputs.badge;
    picture.opening = inputs.opening;
    m_picture->setInputs(picture);
}

} // namespace korvane
