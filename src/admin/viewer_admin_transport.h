#pragma once

#include "admin/viewer_admin_console_page.h"
#include "admin/viewer_admin_console_user.h"
#include "admin/viewer_installation_observation.h"
#include "admin/viewer_installation_report.h"

#include <QFuture>

namespace korvane {

class SupabaseViewerCloudTransport;

// The transport's administration members, which live above the cloud core: the installation
// report on the session it began in, and the console's two lists over the transport's
// administration path (failures are ViewerAdminConsoleException).
class ViewerAdminTransport
{
public:
    static constexpr auto kReportTimeout = std::chrono::seconds(10);
    static constexpr int kUsersPageLimit = 20;
    static constexpr qsizetype kMaxQueryLength = 200;

    explicit ViewerAdminTransport(SupabaseViewerCloudTransport &transport)
        : m_transport(transport)
    {
    }

    // Calls "record_korvane_viewer_installation" with the report's parameters as the signed-in
    // user; the answer is ignored. Every failure, and a session that changed on the way, is
    // ViewerInstallationReportingException.
    QFuture<void> recordViewerInstallation(const ViewerInstallationReport &report);

    // One page of accounts for the query; the page always holds up to 20.
    QFuture<ViewerAdminConsolePage<ViewerAdminConsoleUser>> listViewerUsers(
        qint64 offset, const QString &query);
    // The installation rows of the users (checked before anything is sent).
    QFuture<QList<ViewerInstallationObservation>> listViewerInstallations(
        const QStringList &userIds);

    // p_query (trimmed), p_offset and p_limit (20), in this order; invalidInput for a trimmed
    // query over 200 characters or a negative offset.
    static Json adminPageParameters(const QString &query, qint64 offset);

private:
    SupabaseViewerCloudTransport &m_transport;
};

} // namespace korvane
