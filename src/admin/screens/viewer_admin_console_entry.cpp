/*
 * Puts a button in front of the administrators' console: open() shows the console over the entry's
 * window and runs the administrator check again once it has finished.
 */
#include "admin/screens/viewer_admin_console_entry.h"

#include "admin/screens/admin_screen_parts.h"
#include "admin/screens/viewer_admin_console.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ViewerAdminConsoleEntry::ViewerAdminConsoleEntry(
    ViewerAdministrationService *service, QWidget *trailing, QWidget *parent)
    : AdminEntry(service,
        cloudButton(QStringLiteral("Uporabniki"), QStringLiteral("viewer-admin-console-open"),
            ViewerButtonKind::outlined, adminGlyphs::administrator),
        6, parent)
{
    setObjectName(QStringLiteral("viewer-admin-console-entry"));
    if (trailing) {
        column()->addWidget(trailing);
    }
}

void ViewerAdminConsoleEntry::open()
{
    if (!service()) {
        return;
    }
    ViewerAdminConsole *console = showViewerAdminConsole(window(), *service());
    // The entry is the connection's context, so a console that outlives it triggers no check.
    connect(console, &QDialog::finished, this, [this] { verify(); });
}

} // namespace korvane
