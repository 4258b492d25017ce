#pragma once

#include "base/instant.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace korvane {

// What the access table keeps while its page is shown: its searches, the page of ten members
// and where its three scroll views stand. A refresh of the team keeps it.
struct ViewerTeamMatrixState
{
    QString memberQuery; // trimmed, lower case
    QString projectQuery;
    int pageIndex = 0;
    int horizontalScroll = 0;
    int memberScroll = 0;
    int rowScroll = 0;
};

// The sizes of the access table for a text scale, the width of its area, the window's height
// and the rows of the shown page.
struct ViewerTeamMatrixMetrics
{
    static constexpr int kCompactBelow = 600;

    double textScale = 1;
    int rowHeight = 0;
    int headerHeight = 0;
    int memberWidth = 0;
    int projectWidth = 0;
    int tableHeight = 0;
    bool compact = false;

    static ViewerTeamMatrixMetrics of(double textScale, int areaWidth, int windowHeight, int rows);
};

// One page of ten members: the limited index, the first and last shown (from 1) and the
// pager's text ("11–20 od 23"); a pager shows only for more than ten.
struct ViewerTeamMatrixPage
{
    static constexpr int kSize = 10;

    int index = 0;
    int first = 0;
    int last = 0;
    bool hasPager = false;
    QString text;

    static ViewerTeamMatrixPage of(int shown, int requestedIndex);
};

// The members and projects the table shows for its searches, in its order.
QList<ViewerTeamMember> viewerTeamMatrixMembers(
    const ViewerTeamAdminSnapshot &snapshot, const QString &memberQuery);
QList<ViewerTeamProjectRef> viewerTeamMatrixProjects(
    const ViewerTeamAdminSnapshot &snapshot, const QString &projectQuery);

struct ViewerTeamAccessMatrixOptions
{
    ViewerTeamAdminSnapshot snapshot;
    bool editable = false;
    std::function<void(const ViewerTeamMember &, const ViewerTeamProjectRef &, bool)>
        onAccessChanged;
    // None: no calendar marks.
    std::function<void(const ViewerTeamMember &, const ViewerTeamProjectRef &)> onOpenMember;
    Instant now;
    int windowHeight = 900;
    std::optional<double> textScale; // else from the font
};

// Every member of a team against every project of it: a frozen member column beside a block
// of project columns that scrolls sideways, both scrolling down together; ticking a cell
// grants view through the team, unticking asks to withdraw it (through the callbacks). The
// state it is given outlives it.
class ViewerTeamAccessMatrix : public QWidget
{
public:
    ViewerTeamAccessMatrix(ViewerTeamAccessMatrixOptions options, ViewerTeamMatrixState &state,
        int areaWidth, QWidget *parent = nullptr);

    const ViewerTeamMatrixMetrics &metrics() const { return m_metrics; }
    QScrollArea *memberColumn() const { return m_members; }
    QScrollArea *rows() const { return m_rows; }

private:
    void build(int areaWidth);
    QWidget *table(
        const QList<ViewerTeamMember> &members, const QList<ViewerTeamProjectRef> &projects);
    QWidget *cell(QWidget *content, int width, bool header);
    QWidget *memberCell(const ViewerTeamMember &member);
    QWidget *projectHeader(const ViewerTeamProjectRef &project);
    QWidget *accessCell(const ViewerTeamMember &member, const ViewerTeamProjectRef &project);
    // Brings one vertical position in line with the other.
    void syncRows(QScrollArea *source, QScrollArea *target);
    void rebuild();

    ViewerTeamAccessMatrixOptions m_options;
    ViewerTeamMatrixState &m_state;
    ViewerTeamMatrixMetrics m_metrics;
    int m_areaWidth = 0;
    QWidget *m_content = nullptr;
    QScrollArea *m_members = nullptr;
    QScrollArea *m_rows = nullptr;
    QScrollArea *m_horizontal = nullptr;
    bool m_syncing = false;
};

} // namespace korvane
