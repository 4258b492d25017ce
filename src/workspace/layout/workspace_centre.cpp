/*
 * Builds the whole centre once and afterwards only switches and refills it. Two stacked layouts
 * are nested: the outer one holds the inbox, project, standalone and home rows, and the inner one,
 * inside the project row, holds the grids and the capture view. apply asks the centre rules for
 * the row and, for a project, the area, updates the parts that row needs, places their widgets
 * into slots and then makes the page current. The photo view and the right panel exist once and
 * move between the capture view and the standalone view.
 */
#include "workspace/layout/workspace_centre.h"

#include "look/material_icons.h"
#include "look/viewer_tarnel_surface.h"
#include "shell/viewer_animated_side_panel.h"
#include "shell/viewer_loading_indicator.h"
#include "workspace/layout/capture_grid_stand_in.h"
#include "workspace/layout/part_slot.h"
#include "workspace/layout/surface_plate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>

namespace korvane {

namespace {

constexpr char16_t kLockGlyph = 0xe897;

// The rounded plate the tree and the photo sit on.
SurfacePlate *plate(QWidget *child, const char *key)
{
    auto *surface = new SurfacePlate;
    surface->setObjectName(QString::fromLatin1(key));
    surface->setContent(child);
    return surface;
}

// The lead widget keeps its own width, while the text takes the rest of the line and wraps. Adding
// both to the layout makes the line their parent.
QWidget *noticeLine(QWidget *lead, QLabel *text, const char *key)
{
    auto *line = new QWidget;
    line->setObjectName(QString::fromLatin1(key));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(4, 6, 4, 0);
    row->setSpacing(8);
    row->addWidget(lead);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return line;
}

// The button starts without text; applyProject sets its label, visibility and enabled state.
QPushButton *archiveButton(const char *key)
{
    auto *button = new QPushButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

WorkspaceCentre::WorkspaceCentre(
    WorkspaceLayoutActions &actions, const WorkspaceLayoutParts &parts, QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_inbox(parts.cloudInbox(actions))
    , m_home(parts.home(actions))
    , m_projectHeader(parts.projectHeader(actions))
    , m_standaloneHeader(parts.standaloneHeader(actions))
    , m_tree(parts.projectTree(actions))
    , m_rail(parts.layerRail(actions))
    , m_projectGridPart(parts.projectGrid ? parts.projectGrid(actions) : nullptr)
    , m_unorganizedGridPart(parts.unorganizedGrid ? parts.unorganizedGrid(actions) : nullptr)
{
    setObjectName(QStringLiteral("viewer-workspace-centre"));
    // The panel gets no parent here. applyRightPanel places this one instance into the slot of
    // whichever view is shown.
    m_rightPanel = new ViewerAnimatedSidePanel;
    m_rightPanel->setObjectName(QStringLiteral("viewer-right-panel"));
    m_rightPanel->setPanelWidth(rightPanelWidth);
    // The surface belongs to the right panel from the start and stays hidden until applyRightPanel
    // decides whether the panel shows it.
    m_editorSurface = new SurfacePlate(m_rightPanel);
    m_editorSurface->setObjectName(QStringLiteral("viewer-editor-panel"));
    m_editorSurface->surface()->setElevation(ViewerTarnelElevation::raised);
    m_editorSurface->hide();

    m_rows = new QStackedLayout(this);
    m_inboxSlot = new PartSlot;
    m_homeSlot = new PartSlot;
    m_projectView = buildProjectView();
    m_standaloneView = buildStandaloneView();
    m_rows->addWidget(m_inboxSlot);
    m_rows->addWidget(m_projectView);
    m_rows->addWidget(m_standaloneView);
    m_rows->addWidget(m_homeSlot);
    // A stacked layout makes the first widget added current, which would be the inbox. Choosing
    // home matches the initial value of m_row, so shownRow() is right even before the first apply.
    m_rows->setCurrentWidget(m_homeSlot);
}

WorkspaceCentre::~WorkspaceCentre() = default;

QWidget *WorkspaceCentre::buildProjectView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("viewer-project-view"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_projectHeaderSlot = new PartSlot;
    column->addWidget(m_projectHeaderSlot);

    // The lock is a character of the icon font, so the label needs that font to draw it.
    auto *lock = new QLabel(QString(QChar(kLockGlyph)));
    lock->setFont(materialIconFont(16));
    m_sharedText = new QLabel;
    m_sharedLine = noticeLine(lock, m_sharedText, "viewer-shared-project-line");
    column->addWidget(m_sharedLine);

    auto *spinner = new ViewerLoadingIndicator(16);
    // The text is fixed when the line is built; applyProject only shows or hides the line.
    m_backgroundLine =
        noticeLine(spinner, new QLabel(backgroundWorkLine()), "viewer-background-work-line");
    column->addWidget(m_backgroundLine);

    m_archiveRow = new QWidget;
    auto *archives = new QHBoxLayout(m_archiveRow);
    archives->setContentsMargins(0, 4, 0, 0);
    archives->addStretch(1);
    m_folderArchive = archiveButton("viewer-folder-archive-button");
    m_photoArchive = archiveButton("viewer-photo-archive-button");
    archives->addWidget(m_folderArchive);
    archives->addWidget(m_photoArchive);
    connect(
        m_folderArchive, &QPushButton::clicked, this, [this] { m_actions.showFolderArchive(); });
    // A copy of the list: what the archive does rebuilds the window, giving the centre a new one.
    connect(m_photoArchive, &QPushButton::clicked, this,
        [this] { m_actions.showPhotoArchive(QList<ViewerCapture>(m_archived)); });
    column->addWidget(m_archiveRow);
    column->addSpacing(gap);

    auto *areas = new QWidget;
    m_areas = new QStackedLayout(areas);
    m_unorganizedGrid = new CaptureGridStandIn(QStringLiteral("Neurejeno"));
    m_unorganizedGrid->setObjectName(QStringLiteral("viewer-unorganized-grid"));
    m_projectGrid = new CaptureGridStandIn(QString());
    m_projectGrid->setObjectName(QStringLiteral("viewer-project-grid"));
    for (CaptureGridStandIn *grid : { m_unorganizedGrid, m_projectGrid }) {
        grid->setOnOpen(
            [this](const ViewerCapture &capture) { m_actions.openGridCapture(capture); });
    }
    m_captureView = buildCaptureView();
    m_areas->addWidget(m_unorganizedGrid);
    m_areas->addWidget(m_projectGrid);
    m_projectGridSlot = new PartSlot;
    m_areas->addWidget(m_projectGridSlot);
    m_unorganizedGridSlot = new PartSlot;
    m_areas->addWidget(m_unorganizedGridSlot);
    m_areas->addWidget(m_captureView);
    column->addWidget(areas, 1);
    return view;
}

QWidget *WorkspaceCentre::buildCaptureView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("viewer-capture-view"));
    auto *row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    // The tree plate is fixed at treeWidth and the photo plate has the only stretch, so the photo
    // takes up every change in the window's width.
    m_treeSlot = new PartSlot;
    SurfacePlate *tree = plate(m_treeSlot, "viewer-tree-surface");
    tree->setFixedWidth(treeWidth);
    row->addWidget(tree);
    m_capturePhotoSlot = new PartSlot;
    row->addWidget(plate(m_capturePhotoSlot, "viewer-canvas-surface"), 1);
    m_captureRightSlot = new PartSlot;
    row->addWidget(m_captureRightSlot);
    return view;
}

QWidget *WorkspaceCentre::buildStandaloneView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("viewer-standalone-view"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    m_standaloneHeaderSlot = new PartSlot;
    column->addWidget(m_standaloneHeaderSlot);
    auto *row = new QHBoxLayout;
    row->setSpacing(gap);
    // This view has its own photo and right panel slots because a widget can sit in only one
    // place; apply moves the shared ones here when a standalone photo is shown.
    m_standalonePhotoSlot = new PartSlot;
    row->addWidget(plate(m_standalonePhotoSlot, "viewer-canvas-surface"), 1);
    m_standaloneRightSlot = new PartSlot;
    row->addWidget(m_standaloneRightSlot);
    column->addLayout(row, 1);
    return view;
}

// Only the chosen row is updated. The others keep what they last showed and catch up when they are
// chosen again, always before they become current. m_area changes only in the project row, so
// shownArea() keeps its last value in the other rows.
void WorkspaceCentre::apply(const WorkspaceLayoutFacts &facts, QWidget *photo)
{
    m_row = centreRow(facts);
    switch (m_row) {
    case CentreRow::inbox:
        m_inboxSlot->place(m_inbox->update(facts));
        m_rows->setCurrentWidget(m_inboxSlot);
        break;
    case CentreRow::project:
        applyProject(facts, photo);
        m_rows->setCurrentWidget(m_projectView);
        break;
    case CentreRow::standalone:
        m_standaloneHeaderSlot->place(m_standaloneHeader->update(facts));
        // Without a photo view the slot is left as it is rather than emptied.
        if (photo) {
            m_standalonePhotoSlot->place(photo);
        }
        applyRightPanel(facts, m_standaloneRightSlot);
        m_rows->setCurrentWidget(m_standaloneView);
        break;
    case CentreRow::home:
        m_homeSlot->place(m_home->update(facts));
        m_rows->setCurrentWidget(m_homeSlot);
        break;
    }
}

void WorkspaceCentre::applyProject(const WorkspaceLayoutFacts &facts, QWidget *photo)
{
    m_projectHeaderSlot->place(m_projectHeader->update(facts));
    m_sharedLine->setVisible(facts.sharedProjectName.has_value());
    if (facts.sharedProjectName) {
        m_sharedText->setText(sharedProjectLine(*facts.sharedProjectName));
    }
    // Being busy alone is not enough: the line appears only while the running work is a grid
    // operation.
    m_backgroundLine->setVisible(facts.busy && facts.gridOperationRunning);
    // A missing count hides the button, while a count of 0 still shows it. The fallback to 0 below
    // only feeds the label of a hidden button.
    m_folderArchive->setVisible(facts.archivedFolderCount.has_value());
    m_folderArchive->setText(folderArchiveButtonText(facts.archivedFolderCount.value_or(0)));
    m_folderArchive->setEnabled(!facts.folderArchiveBusy);
    // The list is kept as a member because the click handler reads it later. Visibility, the
    // number in the label and the captures handed to the archive thus come from the same list.
    m_archived = archivedCaptures(facts);
    m_photoArchive->setVisible(!m_archived.isEmpty());
    m_photoArchive->setText(photoArchiveButtonText(int(m_archived.size())));
    m_photoArchive->setEnabled(!facts.blockingBusy());
    // isVisible() would be false here whenever the row or the project view is still hidden, so a
    // row hidden once could not come back for the folder button alone. isVisibleTo() asks only
    // whether the button would show if the row did.
    m_archiveRow->setVisible(m_folderArchive->isVisibleTo(m_archiveRow) || !m_archived.isEmpty());

    m_area = projectArea(facts);
    switch (m_area) {
    case ProjectArea::unorganizedGrid:
        if (m_unorganizedGridPart) {
            m_unorganizedGridSlot->place(m_unorganizedGridPart->update(facts));
            m_areas->setCurrentWidget(m_unorganizedGridSlot);
            break;
        }
        m_unorganizedGrid->setIdentity(unorganizedGridIdentity(facts));
        m_unorganizedGrid->setCaptures(visibleCaptures(facts));
        m_unorganizedGrid->setBlockingBusy(facts.blockingBusy());
        m_areas->setCurrentWidget(m_unorganizedGrid);
        break;
    case ProjectArea::projectGrid:
        if (m_projectGridPart) {
            m_projectGridSlot->place(m_projectGridPart->update(facts));
            m_areas->setCurrentWidget(m_projectGridSlot);
            break;
        }
        m_projectGrid->setIdentity(projectGridIdentity(facts));
        m_projectGrid->setCaptures(visibleCaptures(facts));
        m_projectGrid->setBlockingBusy(facts.blockingBusy());
        m_areas->setCurrentWidget(m_projectGrid);
        break;
    case ProjectArea::captureView:
        m_treeSlot->place(m_tree->update(facts));
        if (photo) {
            m_capturePhotoSlot->place(photo);
        }
        applyRightPanel(facts, m_captureRightSlot);
        m_areas->setCurrentWidget(m_captureView);
        break;
    }
}

void WorkspaceCentre::applyRightPanel(const WorkspaceLayoutFacts &facts, PartSlot *slot)
{
    // Placing the panel first moves it out of the other view if it was there. The rail is always
    // set, but the editor surface only while edit tools are allowed or the review panel is open;
    // an open review panel is enough by itself.
    slot->place(m_rightPanel);
    m_rightPanel->setRail(m_rail->update(facts));
    const bool panelShown = facts.editToolsAllowed() || facts.reviewPanelOpen;
    m_rightPanel->setPanel(panelShown ? m_editorSurface : nullptr);
}

// This only exchanges the content. Whether the surface is shown is still decided by
// applyRightPanel on the next apply.
void WorkspaceCentre::setEditorPanel(QWidget *panel)
{
    m_editorSurface->setContent(panel);
}

} // namespace korvane
