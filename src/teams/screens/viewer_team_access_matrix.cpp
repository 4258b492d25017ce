/*
 * Draws a grid of team members against team projects with a tick box where they cross, and reports
 * ticks through callbacks. build filters and orders the snapshot, cuts out one page of members,
 * works out the sizes and then has table assemble the cells. Searches and page buttons only change
 * the shared ViewerTeamMatrixState and queue a rebuild, which discards the content and builds it
 * anew from that state. The scroll views are replaced along with it, so their positions are kept
 * in the state too and put back once the new table has its extents. The snapshot is only read
 * here.
 */
#include "teams/screens/viewer_team_access_matrix.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "teams/screens/viewer_team_admin_filters.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// Two search fields share a row from this width on.
constexpr int kSideBySideFrom = 580;
constexpr int kBorderRadius = 12;

// The instant is turned into local time before the date is taken, so one close to midnight UTC can
// show the neighbouring day. Day and month have no leading zero: 5 March 2025 gives "5. 3. 2025".
QString dayOf(const Instant &instant)
{
    const QDate day = instant.toDateTime().toLocalTime().date();
    return QStringLiteral("%1. %2. %3").arg(day.day()).arg(day.month()).arg(day.year());
}

// Emails and project names come through here, so the text is set as plain text and markup in a
// name is shown literally. The height is capped at the given number of lines plus 2 pixels: with a
// line spacing of 16, two lines give 34, and longer text is cut off, which is why the cells carry
// tooltips. The label has no parent until a layout takes it.
QLabel *sized(const QString &text, int pixelSize, bool bold, int lines)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * lines + 2);
    return label;
}

} // namespace

// Scales below 1 count as 1, so small fonts never shrink the rows. At scale 1 a row is 104 + 24 =
// 128 high and the header 76 + 24 = 100; at 1.5 they are 180 and 138. The column widths depend
// only on whether the area is compact, not on the text scale.
ViewerTeamMatrixMetrics ViewerTeamMatrixMetrics::of(
    double textScale, int areaWidth, int windowHeight, int rows)
{
    ViewerTeamMatrixMetrics metrics;
    metrics.textScale = std::max(1.0, textScale);
    const double t = metrics.textScale;
    metrics.rowHeight = int(std::lround(104 * t + 24));
    metrics.headerHeight = int(std::lround(76 * t + 24));
    metrics.compact = areaWidth < kCompactBelow;
    metrics.memberWidth = metrics.compact ? 142 : 230;
    metrics.projectWidth = metrics.compact ? 152 : 178;
    const int natural = metrics.headerHeight + rows * metrics.rowHeight + 16;
    // The table takes its natural height unless the window leaves less room. At scale 1 in a
    // window of 900 the room is 660: two rows need 100 + 256 + 16 = 372 and fit, ten need 1396 and
    // are cut to 660, so they scroll. The lower limit of header plus 80 keeps part of a row
    // visible in a very low window.
    const int room =
        std::max(metrics.headerHeight + 80, int(std::lround(windowHeight - 240 - (t - 1) * 48)));
    metrics.tableHeight = std::min(natural, room);
    return metrics;
}

// Any requested index is accepted and limited to the existing pages. With 23 members and index 5
// the last page is 22 / 10 = 2, giving first 21, last 23 and "21–23 od 23". With no members the
// index is 0 and first (1) lies above last (0); hasPager is then false, so build does not show the
// text.
ViewerTeamMatrixPage ViewerTeamMatrixPage::of(int shown, int requestedIndex)
{
    ViewerTeamMatrixPage page;
    page.index = std::clamp(requestedIndex, 0, std::max(0, (shown - 1) / kSize));
    page.first = page.index * kSize + 1;
    page.last = std::min(page.index * kSize + kSize, shown);
    page.hasPager = shown > kSize;
    page.text = QStringLiteral("%1–%2 od %3").arg(page.first).arg(page.last).arg(shown);
    return page;
}

// The query must already be in lower case, since only the email is lowered here; an empty query
// matches all members. The pointers refer to the snapshot's own list, which has to stay unchanged
// until the copies are made.
QList<ViewerTeamMember> viewerTeamMatrixMembers(
    const ViewerTeamAdminSnapshot &snapshot, const QString &memberQuery)
{
    // The members are ordered by reference and copied once in their order: sorting the records
    // themselves moves their optional texts through the sort's buffer, which GCC's flow analysis
    // cannot follow (a false "may be used uninitialized" at -O1 and above).
    std::vector<const ViewerTeamMember *> order;
    for (const ViewerTeamMember &member : snapshot.members) {
        if (member.email.toLower().contains(memberQuery)) {
            order.push_back(&member);
        }
    }
    std::stable_sort(
        order.begin(), order.end(), [](const ViewerTeamMember *a, const ViewerTeamMember *b) {
            // Active members come before revoked ones, and emails decide within each group. They
            // are compared as written, so capitals sort before small letters.
            if (a->isActive != b->isActive) {
                return a->isActive;
            }
            return a->email < b->email;
        });
    QList<ViewerTeamMember> members;
    members.reserve(qsizetype(order.size()));
    for (const ViewerTeamMember *member : order) {
        members.append(*member);
    }
    return members;
}

// Matches like the member search: a lower-case query against the lowered name, with an empty query
// keeping all projects.
QList<ViewerTeamProjectRef> viewerTeamMatrixProjects(
    const ViewerTeamAdminSnapshot &snapshot, const QString &projectQuery)
{
    QList<ViewerTeamProjectRef> projects;
    for (const ViewerTeamProjectRef &project : snapshot.projects) {
        if (project.projectName.toLower().contains(projectQuery)) {
            projects.append(project);
        }
    }
    std::stable_sort(projects.begin(), projects.end(),
        [](const ViewerTeamProjectRef &a, const ViewerTeamProjectRef &b) {
            // Projects may share a name, so the key breaks the tie and gives them the same column
            // order whatever order the snapshot lists them in.
            if (a.projectName != b.projectName) {
                return a.projectName < b.projectName;
            }
            return a.projectKey() < b.projectKey();
        });
    return projects;
}

// The state is held by reference and written from here on, even during construction, when build
// limits its page index. The area width is fixed for the widget's life: rebuild reuses it, so a
// different width needs a new matrix.
ViewerTeamAccessMatrix::ViewerTeamAccessMatrix(ViewerTeamAccessMatrixOptions options,
    ViewerTeamMatrixState &state, int areaWidth, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_state(state)
    , m_areaWidth(areaWidth)
{
    // Must exist before build runs, which adds the content to it and casts it back to QVBoxLayout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build(areaWidth);
}

// Replaces the whole content with one built from the current state. It is queued by the controls
// inside that content and not called directly from their handlers, because it removes those very
// controls.
void ViewerTeamAccessMatrix::rebuild()
{
    // Typing in a search goes on in the rebuilt field.
    auto *typing = m_content ? qobject_cast<QLineEdit *>(m_content->focusWidget()) : nullptr;
    // The field object will not survive, so its object name is kept to find its successor,
    // together with the cursor position. Both must be read before the old content is hidden, since
    // hiding takes the focus away.
    const QString typingKey = typing ? typing->objectName() : QString();
    const int cursor = typing ? typing->cursorPosition() : 0;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
        // build sets these again only if it makes a table. Without a match they stay null, which
        // syncRows checks for, and a restore still queued for the old table sees that its view is
        // gone.
        m_members = m_rows = m_horizontal = nullptr;
    }
    build(m_areaWidth);
    if (!typingKey.isEmpty()) {
        if (auto *field = m_content->findChild<QLineEdit *>(typingKey)) {
            field->setFocus();
            field->setCursorPosition(cursor);
        }
    }
}

// The steps depend on each other: the page needs the number of matching members, the metrics need
// the rows on that page, and the cell methods read m_metrics.
void ViewerTeamAccessMatrix::build(int areaWidth)
{
    const QList<ViewerTeamMember> members =
        viewerTeamMatrixMembers(m_options.snapshot, m_state.memberQuery);
    const QList<ViewerTeamProjectRef> projects =
        viewerTeamMatrixProjects(m_options.snapshot, m_state.projectQuery);
    const ViewerTeamMatrixPage page = ViewerTeamMatrixPage::of(members.size(), m_state.pageIndex);
    // The limited index is written back so that the page buttons step from the page really shown.
    // If matches drop from 23 to 12 while index 2 is stored, it becomes 1.
    m_state.pageIndex = page.index;
    const QList<ViewerTeamMember> shown =
        members.mid(page.index * ViewerTeamMatrixPage::kSize, ViewerTeamMatrixPage::kSize);
    // A font of 14 pixels counts as scale 1, so 21 pixels give 1.5. An explicit text scale takes
    // precedence over the font.
    const double scale =
        m_options.textScale ? *m_options.textScale : QFontInfo(font()).pixelSize() / 14.0;
    m_metrics = ViewerTeamMatrixMetrics::of(scale, areaWidth, m_options.windowHeight, shown.size());

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(teamText(QStringLiteral("Kljukica pomeni ogled prek te ekipe. Lastni dostop "
                                              "je označen z ikono ključavnice.")));
    // A new member search starts at the first page, as the old page number means nothing for the
    // new matches. The rebuild waits for the event loop so that the field is not replaced while
    // its own callback runs; with this as the timer's context, it is dropped if the matrix is
    // destroyed first.
    QLineEdit *memberSearch =
        teamSearch(QStringLiteral("Poišči člana"), QStringLiteral("team-matrix-member-search"),
            m_state.memberQuery, [this](const QString &typed) {
                m_state.memberQuery = viewerTeamSearchText(typed);
                m_state.pageIndex = 0;
                QTimer::singleShot(0, this, [this] { rebuild(); });
            });
    // The page stays where it is, because pages divide the members and a project search does not
    // change those.
    QLineEdit *projectSearch =
        teamSearch(QStringLiteral("Poišči projekt"), QStringLiteral("team-matrix-project-search"),
            m_state.projectQuery, [this](const QString &typed) {
                m_state.projectQuery = viewerTeamSearchText(typed);
                QTimer::singleShot(0, this, [this] { rebuild(); });
            });
    auto *searches = new QWidget;
    auto *grid = new QGridLayout(searches);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const bool sideBySide = areaWidth >= kSideBySideFrom;
    grid->addWidget(memberSearch, 0, 0);
    // In a narrow area the project search moves to the second row of the grid instead of the
    // second column.
    grid->addWidget(projectSearch, sideBySide ? 0 : 1, sideBySide ? 1 : 0);
    column->addWidget(searches);
    column->addWidget(teamText(
        QStringLiteral("%1 članov · %2 projektov").arg(members.size()).arg(projects.size())));
    // The unfiltered list is tested first: a team without projects gets the hint to add one, while
    // a search without matches gets the advice to change it.
    if (m_options.snapshot.projects.isEmpty()) {
        column->addWidget(
            teamText(QStringLiteral("Najprej dodaj projekt v ekipo na prejšnjem zaslonu.")));
    } else if (members.isEmpty() || projects.isEmpty()) {
        column->addWidget(teamText(QStringLiteral("Ni zadetkov. Spremeni iskanje.")));
    } else {
        column->addWidget(table(shown, projects));
    }
    // Depends on the member count alone, so the pager also shows when the project search finds
    // nothing.
    if (page.hasPager) {
        QLabel *range = teamText(page.text);
        range->setObjectName(QStringLiteral("team-matrix-pager"));
        auto *pager = new QWidget;
        auto *row = new QHBoxLayout(pager);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        row->addWidget(range);
        row->addWidget(teamButton(
            QStringLiteral("Prejšnji člani"),
            [this] {
                // A second click before the queued rebuild may push the index out of range; build
                // limits it again before using it.
                m_state.pageIndex -= 1;
                QTimer::singleShot(0, this, [this] { rebuild(); });
            },
            page.index > 0, materialIcons::chevronLeft, QStringLiteral("team-matrix-previous")));
        // There is a next page while members remain after this one: of 23, index 1 ends at 20 and
        // has a successor, index 2 would end at 30 and has none.
        row->addWidget(teamButton(
            QStringLiteral("Naslednji člani"),
            [this] {
                m_state.pageIndex += 1;
                QTimer::singleShot(0, this, [this] { rebuild(); });
            },
            page.index * ViewerTeamMatrixPage::kSize + ViewerTeamMatrixPage::kSize < members.size(),
            materialIcons::chevronRight, QStringLiteral("team-matrix-next")));
        column->addWidget(pager);
    }
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
}

// Frames the content in a box of fixed size. Member cells and access cells take their height from
// the same metric, which keeps the two separately scrolled halves lined up row by row. Only the
// right and bottom edges are drawn, so neighbouring cells do not double their lines.
QWidget *ViewerTeamAccessMatrix::cell(QWidget *content, int width, bool header)
{
    const ColorScheme &colors = themeOf(this).colorScheme;
    QColor line = colors.outlineVariant;
    line.setAlphaF(0.6);
    QColor tint = colors.primary;
    tint.setAlphaF(0.055);
    auto *box = new QFrame;
    box->setFixedSize(width, header ? m_metrics.headerHeight : m_metrics.rowHeight);
    box->setObjectName(QStringLiteral("team-matrix-cell"));
    // The selector names the frame so that border and background do not pass on to the widgets
    // inside. HexArgb keeps the alpha of the colours, which the plain colour name would lose.
    box->setStyleSheet(
        QStringLiteral("QFrame#team-matrix-cell { border: none; border-right: 1px "
                       "solid %1; border-bottom: 1px solid %1; background: %2; }")
            .arg(line.name(QColor::HexArgb),
                header ? tint.name(QColor::HexArgb) : QStringLiteral("transparent")));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return box;
}

QWidget *ViewerTeamAccessMatrix::memberCell(const ViewerTeamMember &member)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sized(member.email, 13, true, 2));
    // Revoked membership is tested first and hides the role, so a revoked admin reads as revoked
    // and not as admin.
    const QString role = !member.isActive      ? QStringLiteral("Preklican član")
        : member.role == ViewerTeamRole::owner ? QStringLiteral("Lastnik ekipe")
        : member.role == ViewerTeamRole::admin ? QStringLiteral("Skrbnik")
                                               : QStringLiteral("Član");
    layout->addWidget(sized(role, 12, false, 2));
    content->setToolTip(member.email);
    return cell(content, m_metrics.memberWidth, false);
}

QWidget *ViewerTeamAccessMatrix::projectHeader(const ViewerTeamProjectRef &project)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sized(project.projectName, 13, true, 2));
    // Stays as the label when the project's owner is not among the team's members; otherwise the
    // owner's email replaces it.
    QString owner = QStringLiteral("Lastnik projekta");
    for (const ViewerTeamMember &member : m_options.snapshot.members) {
        if (member.userId == project.ownerId) {
            owner = member.email;
        }
    }
    layout->addWidget(sized(owner, 11, false, 1));
    content->setToolTip(project.projectName);
    content->setObjectName(QStringLiteral("team-matrix-project-header:") + project.projectKey());
    return cell(content, m_metrics.projectWidth, true);
}

// Ownership outranks everything else here: an owner's cell is ticked and locked even if the
// membership is revoked. After that a revoked membership decides, and only then the grant. The
// status text follows the same order and serves both the accessible name and the tooltip.
QWidget *ViewerTeamAccessMatrix::accessCell(
    const ViewerTeamMember &member, const ViewerTeamProjectRef &project)
{
    const ViewerTeamAdminSnapshot &snapshot = m_options.snapshot;
    const bool owns = viewerTeamOwns(member, project);
    // The grant is fetched apart from the tick because an expired one still has something to show:
    // the box is empty, but the note below says that access has run out.
    const std::optional<ViewerTeamGrant> grant =
        viewerTeamGrantOf(snapshot, member.userId, project);
    const bool ticked = viewerTeamSees(snapshot, member, project, m_options.now);
    const QString status = owns ? QStringLiteral("Lastnik projekta · lastni dostop")
        : !member.isActive      ? QStringLiteral("Preklicano članstvo")
        : ticked                ? QStringLiteral("Ogled prek te ekipe: dovoljen")
                                : QStringLiteral("Ogled prek te ekipe: ni dodeljen");
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Narrow tables repeat the project name in each cell.
    if (m_metrics.compact) {
        QLabel *name = sized(project.projectName, 11, false, 2);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name);
    }
    auto *box = new QCheckBox;
    box->setObjectName(
        QStringLiteral("team-access:") + member.userId + u':' + project.projectKey());
    // Set before the toggled signal is connected, otherwise building the table would report each
    // ticked box as a change made by the user.
    box->setChecked(ticked);
    box->setEnabled(m_options.editable && member.isActive && !owns);
    box->setAccessibleName(
        member.email + QStringLiteral(", ") + project.projectName + QStringLiteral(", ") + status);
    box->setFocusPolicy(Qt::StrongFocus);
    // Member and project are captured by value, since the lists they come from are gone once build
    // returns. The callback gets the new state of the box; the snapshot held here stays as it was
    // given.
    connect(box, &QCheckBox::toggled, this, [this, member, project](bool on) {
        if (m_options.onAccessChanged) {
            m_options.onAccessChanged(member, project, on);
        }
    });
    layout->addWidget(box, 0, Qt::AlignHCenter);
    const QColor primary = themeOf(this).colorScheme.primary;
    // At most one note is shown: the lock for an owner, then revoked membership, then the end date
    // of a grant. A grant without an end date gets none.
    if (owns) {
        auto *lock = new QLabel;
        lock->setPixmap(cloudGlyphIcon(cloudGlyphs::lock, primary, 12).pixmap(12, 12));
        layout->addWidget(teamRow({ lock, sized(QStringLiteral("Lastnik"), 11, false, 1) }, 4));
    } else if (!member.isActive) {
        layout->addWidget(sized(QStringLiteral("Preklican"), 11, false, 1), 0, Qt::AlignHCenter);
    } else if (grant && grant->expiresAt) {
        layout->addWidget(
            sized(grant->isActive(m_options.now) ? QStringLiteral("Do ") + dayOf(*grant->expiresAt)
                                                 : QStringLiteral("Dostop je potekel"),
                11, false, 1),
            0, Qt::AlignHCenter);
    }
    // The calendar mark does not need an existing grant, only an active member who does not own
    // the project, and a callback to call. It also appears in a read-only table, where the click
    // does nothing because editable is tested at that moment.
    if (member.isActive && !owns && m_options.onOpenMember) {
        auto *mark = new QToolButton;
        mark->setAutoRaise(true);
        mark->setIcon(cloudGlyphIcon(teamGlyphs::calendar, primary, 18));
        mark->setToolTip(QStringLiteral("Uredi veljavnost dostopa"));
        mark->setObjectName(
            QStringLiteral("team-access-expiry:") + member.userId + u':' + project.projectKey());
        connect(mark, &QToolButton::clicked, this, [this, member, project] {
            if (m_options.editable) {
                m_options.onOpenMember(member, project);
            }
        });
        layout->addWidget(mark, 0, Qt::AlignHCenter);
    }
    QWidget *framed = cell(content, m_metrics.projectWidth, false);
    framed->setToolTip(member.email + QStringLiteral(" · ") + project.projectName + u'\n' + status);
    return framed;
}

// Nests three scroll views. On the left a fixed header cell stands above m_members. On the right
// m_horizontal holds the project headers above m_rows, so the headers move sideways with their
// columns but stay in place when the rows scroll down.
QWidget *ViewerTeamAccessMatrix::table(
    const QList<ViewerTeamMember> &members, const QList<ViewerTeamProjectRef> &projects)
{
    const QColor outline = themeOf(this).colorScheme.outlineVariant;
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("team-access-matrix-table"));
    box->setFixedHeight(m_metrics.tableHeight);
    box->setStyleSheet(QStringLiteral("QFrame#team-access-matrix-table { border: 1px solid %1; "
                                      "border-radius: %2px; }")
                           .arg(outline.name())
                           .arg(kBorderRadius));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    // The frozen member column.
    auto *memberColumn = new QWidget;
    auto *memberLayout = new QVBoxLayout(memberColumn);
    memberLayout->setContentsMargins(0, 0, 0, 0);
    memberLayout->setSpacing(0);
    memberLayout->addWidget(
        cell(sized(QStringLiteral("Član / projekt"), 13, true, 1), m_metrics.memberWidth, true));
    auto *memberCells = new QWidget;
    auto *memberCellLayout = new QVBoxLayout(memberCells);
    memberCellLayout->setContentsMargins(0, 0, 0, 0);
    memberCellLayout->setSpacing(0);
    for (const ViewerTeamMember &member : members) {
        memberCellLayout->addWidget(memberCell(member));
    }
    // Takes up spare height, so that a short list stays at the top and its cells keep level with
    // the access rows.
    memberCellLayout->addStretch();
    m_members = new QScrollArea;
    m_members->setObjectName(QStringLiteral("team-access-matrix-members"));
    m_members->setFrameShape(QFrame::NoFrame);
    m_members->setWidget(memberCells);
    m_members->setWidgetResizable(true);
    m_members->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This is the one vertical bar the user sees; it moves both halves. It is permanently on, so
    // the column's width, which adds the bar to the cells, holds whether or not there is anything
    // to scroll.
    m_members->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_members->setFixedWidth(
        m_metrics.memberWidth + m_members->verticalScrollBar()->sizeHint().width());
    memberLayout->addWidget(m_members, 1);
    row->addWidget(memberColumn);

    // The project columns, scrolled sideways; their rows scroll down with the members.
    auto *block = new QWidget;
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 14);
    blockLayout->setSpacing(0);
    auto *headers = new QWidget;
    auto *headerRow = new QHBoxLayout(headers);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    for (const ViewerTeamProjectRef &project : projects) {
        headerRow->addWidget(projectHeader(project));
    }
    headerRow->addStretch();
    blockLayout->addWidget(headers);
    auto *rowCells = new QWidget;
    auto *rowLayout = new QVBoxLayout(rowCells);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    for (const ViewerTeamMember &member : members) {
        auto *line = new QWidget;
        auto *lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(0);
        for (const ViewerTeamProjectRef &project : projects) {
            lineLayout->addWidget(accessCell(member, project));
        }
        lineLayout->addStretch();
        rowLayout->addWidget(line);
    }
    rowLayout->addStretch();
    m_rows = new QScrollArea;
    m_rows->setObjectName(QStringLiteral("team-access-matrix-rows"));
    m_rows->setFrameShape(QFrame::NoFrame);
    m_rows->setWidget(rowCells);
    m_rows->setWidgetResizable(true);
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the bar is hidden. Its value still changes when the rows are scrolled with the wheel,
    // and the connection below passes that on to the member column.
    m_rows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for all columns, so this view never scrolls sideways itself: five projects of
    // 178 take 890. Sideways movement is left to m_horizontal, which carries the headers along.
    m_rows->setFixedWidth(int(projects.size()) * m_metrics.projectWidth);
    blockLayout->addWidget(m_rows, 1);
    m_horizontal = new QScrollArea;
    m_horizontal->setObjectName(QStringLiteral("team-access-matrix-scroll"));
    m_horizontal->setFrameShape(QFrame::NoFrame);
    m_horizontal->setWidget(block);
    m_horizontal->setWidgetResizable(true);
    m_horizontal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_horizontal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The resizable view would otherwise squeeze the block to its viewport; the minimum width
    // makes it scroll instead.
    block->setMinimumWidth(int(projects.size()) * m_metrics.projectWidth);
    row->addWidget(m_horizontal, 1);

    // Each vertical bar records its own position first and then moves the other one, so the state
    // is up to date even when syncRows returns early.
    connect(m_members->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_state.memberScroll = value;
        syncRows(m_members, m_rows);
    });
    connect(m_rows->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_state.rowScroll = value;
        syncRows(m_rows, m_members);
    });
    connect(m_horizontal->horizontalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { m_state.horizontalScroll = value; });
    // The kept positions come back once the new views know their extents.
    QTimer::singleShot(
        0, this, [this, members = m_members, rows = m_rows, horizontal = m_horizontal] {
            // Another rebuild may have run before this timer fired. The captured views may then be
            // deleted already, so the pointer is only compared and nothing is touched.
            if (m_members != members) {
                return;
            }
            horizontal->horizontalScrollBar()->setValue(m_state.horizontalScroll);
            // Moving the member column brings the rows along through syncRows. A kept position
            // beyond the new extent is limited by the bar, and the limited value goes back into
            // the state.
            members->verticalScrollBar()->setValue(m_state.memberScroll);
            Q_UNUSED(rows);
        });
    return box;
}

// Copies the source's vertical position to the target, limited to the target's range: a source at
// 300 and a target with a maximum of 280 give 280.
void ViewerTeamAccessMatrix::syncRows(QScrollArea *source, QScrollArea *target)
{
    if (m_syncing || !source || !target) {
        return;
    }
    QScrollBar *from = source->verticalScrollBar();
    QScrollBar *to = target->verticalScrollBar();
    if (to->maximum() <= 0 && from->maximum() <= 0) {
        return; // the extents are not known yet
    }
    // Setting the target's bar emits its valueChanged at once, which calls this method again with
    // the roles swapped. Without the flag, the limited 280 would come back and pull the source
    // away from 300.
    m_syncing = true;
    const int offset = std::clamp(from->value(), 0, to->maximum());
    if (std::abs(offset - to->value()) > 0) {
        to->setValue(offset);
    }
    m_syncing = false;
}

} // namespace korvane
