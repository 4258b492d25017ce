#include "admin/screens/viewer_admin_console_entry.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_admin_console.h"
#include "admin/viewer_administration_service.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ViewerAdminConsoleEntry::ViewerAdminConsoleEntry(
    ViewerAdministrationService *service, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("viewer-admin-console-entry"));
    if (service && !service->parent()) {
        service->setParent(this);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(8);
    m_button =
        cloudButton(QStringLiteral("Uporabniki"), QStringLiteral("viewer-admin-console-open"),
            ViewerButtonKind::outlined, adminGlyphs::administrator);
    connect(m_button, &QPushButton::clicked, this, [this] { open(); });
    column->addWidget(m_button, 0, Qt::AlignLeft);
    if (trailing) {
        column->addWidget(trailing);
    }
    setVisible(false);
    if (service) {
        connect(service, &ViewerAdministrationService::accountChanged, this, [this] { verify(); });
    }
    verify();
}

ViewerAdminConsoleEntry::~ViewerAdminConsoleEntry()
{
    ++m_generation;
}

void ViewerAdminConsoleEntry::verify()
{
    const quint64 generation = ++m_generation;
    const std::optional<ViewerCloudAccount> account =
        m_service ? m_service->account() : std::nullopt;
    m_isAdmin = false;
    setVisible(false);
    if (!account || !m_service) {
        return;
    }
    const auto answer = [this, generation, id = account->id](bool isAdmin) {
        const std::optional<ViewerCloudAccount> now =
            m_service ? m_service->account() : std::nullopt;
        if (generation == m_generation && now && now->id == id) {
            m_isAdmin = isAdmin;
            setVisible(isAdmin);
        }
    };
    // Any failure of the check counts as no.
    whenCloudStepDone(this, m_service->isViewerAdmin(), answer,
        [answer](const std::exception_ptr &) { answer(false); });
}

void ViewerAdminConsoleEntry::open()
{
    if (!m_service) {
        return;
    }
    ViewerAdminConsole *console = showViewerAdminConsole(window(), *m_service);
    connect(console, &QDialog::finished, this, [this] { verify(); });
}

} // namespace korvane
