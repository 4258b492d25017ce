#pragma once

#include "base/instant.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class DatePicker;
class FileDialogService;

// The filters and export of the access history while its page is shown; leaving the page
// drops it, so a later visit starts without filters and an export still under way ends
// without a message.
struct ViewerTeamHistoryState
{
    QString actorFilter; // as typed
    QString targetFilter;
    QString projectFilter;
    std::optional<QString> actionFilter;
    std::optional<QDate> from;
    std::optional<QDate> until;
    bool exporting = false;
    std::optional<QString> exportMessage;
    // Called when something the page shows changed.
    std::function<void()> changed;
};

// The entries that pass the filters, in their order.
QList<ViewerTeamAuditEntry> viewerTeamVisibleHistory(
    const QList<ViewerTeamAuditEntry> &entries, const ViewerTeamHistoryState &state);

struct ViewerTeamHistoryViewOptions
{
    QList<ViewerTeamAuditEntry> entries;
    // Whether an export may run now.
    std::function<bool()> canExport;
    FileDialogService *fileDialog = nullptr;
    DatePicker *picker = nullptr;
    std::function<Instant()> now;
    int areaWidth = 700;
};

// The team's access history: filters by person, project, action and days, the entries as
// cards, and the export of exactly the shown entries as a CSV file.
class ViewerTeamHistoryView : public QWidget
{
public:
    ViewerTeamHistoryView(ViewerTeamHistoryViewOptions options,
        std::shared_ptr<ViewerTeamHistoryState> state, QWidget *parent = nullptr);

    // Starts the export of the shown entries (as the export button does).
    static void exportShown(const ViewerTeamHistoryViewOptions &options,
        const std::shared_ptr<ViewerTeamHistoryState> &state, QWidget *over);

private:
    void pickDate(bool from);

    ViewerTeamHistoryViewOptions m_options;
    std::shared_ptr<ViewerTeamHistoryState> m_state;
};

} // namespace korvane
