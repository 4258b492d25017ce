#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace korvane {

class ViewerAdministrationService;

// The button that opens the app invitation dialog: visible only while the backend confirms
// the signed-in account as an administrator, disabled while its dialog is open.
class ViewerAppInvitationEntry : public QWidget
{
public:
    // `service` may be none (no cloud); one without a parent becomes the entry's.
    explicit ViewerAppInvitationEntry(
        ViewerAdministrationService *service, QWidget *parent = nullptr);
    ~ViewerAppInvitationEntry() override;

    bool isShown() const { return m_visible; }
    QPushButton *button() const { return m_button; }

private:
    void verify();
    void open();

    QPointer<ViewerAdministrationService> m_service;
    QPushButton *m_button = nullptr;
    bool m_visible = false;
    bool m_open = false;
    quint64 m_ticket = 0;
};

} // namespace korvane
