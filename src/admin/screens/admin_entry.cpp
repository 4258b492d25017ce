/*
 * Shows a button only while the latest administrator check for the present account has said yes.
 * Construction and each accountChanged signal run verify(), which hides the entry first and then
 * asks the service. Checks can overlap, so a rising ticket tells which answer still counts.
 */
#include "admin/screens/admin_entry.h"

#include "admin/viewer_administration_service.h"
#include "cloud/screens/cloud_screen_async.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

AdminEntry::AdminEntry(
    ViewerAdministrationService *service, QPushButton *button, int gapAbove, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_button(button)
{
    if (service && !service->parent()) {
        service->setParent(this);
    }
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, gapAbove, 0, 0);
    m_column->setSpacing(8);
    connect(m_button, &QPushButton::clicked, this, [this] { open(); });
    m_column->addWidget(m_button, 0, Qt::AlignLeft);
    setVisible(false);
    if (service) {
        connect(service, &ViewerAdministrationService::accountChanged, this, [this] { verify(); });
    }
    verify();
}

AdminEntry::~AdminEntry()
{
    // Outdates a check that is still under way.
    ++m_ticket;
}

void AdminEntry::verify()
{
    const quint64 ticket = ++m_ticket;
    const std::optional<ViewerCloudAccount> account =
        m_service ? m_service->account() : std::nullopt;
    m_confirmed = false;
    setVisible(false);
    if (!account || !m_service) {
        return;
    }
    // An answer for an earlier check or another account is dropped.
    const auto answer = [this, ticket, id = account->id](bool isAdmin) {
        const std::optional<ViewerCloudAccount> now =
            m_service ? m_service->account() : std::nullopt;
        // The ticket drops the answer of an earlier check, and the id drops one for an account
        // that is no longer signed in. With checks 1 and 2 under way, only the answer to 2 can
        // show the button.
        if (ticket == m_ticket && now && now->id == id) {
            m_confirmed = isAdmin;
            setVisible(isAdmin);
        }
    };
    whenCloudStepDone(this, m_service->isViewerAdmin(), answer,
        [answer](const std::exception_ptr &) { answer(false); });
}

} // namespace korvane
