#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace korvane {

// What the home screen's part about teams shows and does.
struct HomeTeamPanelInputs
{
    bool pendingInvitation = false; // a pending invitation id is set
    std::optional<QString> invitationNotice; // none: the home screen's own text
    bool handlingInvitation = false;
    bool pageBusy = false;
    bool canChangeAccount = false; // signed in, with a cloud
    std::function<void()> openInvitation;
    std::function<void()> changeAccount;
    std::function<void()> dismissInvitation;
    // The panel of projects shared with the user, made by the team screens; none without.
    QWidget *sharedProjects = nullptr;
};

// The part of the home screen about teams: the card of an invitation that came by e-mail
// ("Povabilo iz e-pošte", with "Odpri povabilo", "Zamenjaj račun" and "Odstrani obvestilo"),
// then the panel of shared projects, each while it has something to show.
class HomeTeamPanel : public QWidget
{
public:
    static QString defaultInvitationNotice();

    explicit HomeTeamPanel(QWidget *parent = nullptr);

    void setInputs(HomeTeamPanelInputs inputs);

    QWidget *invitationCard() const { return m_invitation; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *changeAccountButton() const { return m_changeAccount; }
    QPushButton *dismissButton() const { return m_dismiss; }

private:
    void buildInvitationCard();

    HomeTeamPanelInputs m_inputs;
    QWidget *m_invitation = nullptr;
    QLabel *m_notice = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_changeAccount = nullptr;
    QPushButton *m_dismiss = nullptr;
    QPointer<QWidget> m_sharedProjects;
};

} // namespace korvane
