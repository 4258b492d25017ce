/*
 * Builds the invitation card once, then adjusts it from setInputs, which decides visibility, text
 * and enabled state. The button handlers go through m_inputs at the moment of the click, so new
 * inputs need no new connections. The panel of shared projects comes from the caller and joins the
 * same column below the card.
 */
#include "home/home_team_panel.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "look/viewer_tarnel_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A copy runs: the action may give the panel new inputs while it runs.
void callTeam(const std::function<void()> &action)
{
    guardedCallCopy(logFailure, action);
}

} // namespace

QString HomeTeamPanel::defaultInvitationNotice()
{
    return QStringLiteral("Za pregled povabila uporabi račun, na katerega je bilo poslano. Dostop "
                          "se omogoči šele, ko povabilo sprejmeš.");
}

HomeTeamPanel::HomeTeamPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("home-team-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Has to run before the next line, because it is what sets m_invitation.
    buildInvitationCard();
    column->addWidget(m_invitation);
}

void HomeTeamPanel::buildInvitationCard()
{
    auto *panel = new ViewerTarnelPanel(this);
    panel->setObjectName(QStringLiteral("viewer-pending-team-invitation"));
    panel->setPadding(QMargins(24, 20, 24, 20));
    auto *content = new QWidget(panel);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(cloudGlyphLabel(homeGlyphs::markEmailUnread, 22));
    title->addWidget(cloudHeading(QStringLiteral("Povabilo iz e-pošte")), 1);
    column->addLayout(title);
    // Stays empty until setInputs supplies the text.
    m_notice = cloudMutedText(QString(), this);
    column->addWidget(m_notice);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_open = cloudButton(QStringLiteral("Odpri povabilo"),
        QStringLiteral("pending-team-invitation-open"), ViewerButtonKind::filled,
        homeGlyphs::markEmailUnread, this);
    // The action is looked up on click, not captured here: during construction m_inputs holds no
    // actions yet.
    connect(m_open, &QPushButton::clicked, this, [this] { callTeam(m_inputs.openInvitation); });
    buttons->addWidget(m_open);
    m_changeAccount = cloudButton(QStringLiteral("Zamenjaj račun"),
        QStringLiteral("pending-team-invitation-account"), ViewerButtonKind::outlined,
        homeGlyphs::accountCircle, this);
    connect(
        m_changeAccount, &QPushButton::clicked, this, [this] { callTeam(m_inputs.changeAccount); });
    buttons->addWidget(m_changeAccount);
    m_dismiss = cloudButton(QStringLiteral("Odstrani obvestilo"),
        QStringLiteral("pending-team-invitation-dismiss"), ViewerButtonKind::text, 0, this);
    connect(
        m_dismiss, &QPushButton::clicked, this, [this] { callTeam(m_inputs.dismissInvitation); });
    buttons->addWidget(m_dismiss);
    buttons->addStretch(1);
    column->addSpacing(4);
    column->addLayout(buttons);
    panel->setChild(content);
    m_invitation = panel;
}

void HomeTeamPanel::setInputs(HomeTeamPanelInputs inputs)
{
    // From here on only m_inputs may be read, since the argument has been moved from.
    m_inputs = std::move(inputs);
    m_invitation->setVisible(m_inputs.pendingInvitation);
    // Only an absent notice gives the default text; a notice that is present but empty is shown as
    // empty.
    m_notice->setText(m_inputs.invitationNotice.value_or(defaultInvitationNotice()));
    const bool handling = m_inputs.handlingInvitation;
    m_open->setEnabled(!handling && !m_inputs.pageBusy);
    m_changeAccount->setVisible(m_inputs.canChangeAccount);
    m_changeAccount->setEnabled(!handling && !m_inputs.pageBusy);
    // Dismissing does not depend on pageBusy. With the page busy and no invitation being handled,
    // the other two buttons are disabled while this one still works.
    m_dismiss->setEnabled(!handling);
    // The same panel passed again is left in place. Adding it to the layout makes it a child of
    // this widget, which then deletes it on destruction. The QPointer becomes null if the panel is
    // deleted earlier, so the comparison does not use a dangling pointer.
    if (m_sharedProjects != m_inputs.sharedProjects) {
        if (m_inputs.sharedProjects) {
            layout()->addWidget(m_inputs.sharedProjects);
        }
        m_sharedProjects = m_inputs.sharedProjects;
    }
}

} // namespace korvane
