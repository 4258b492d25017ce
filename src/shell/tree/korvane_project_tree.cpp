/*
 * Turns a project package into a toolbar and a scrolling column of folder, space and capture rows,
 * and keeps their marks current. New inputs arrive through setInputs: a change of structure or
 * floor filter leads to rebuild, anything else only to refreshStates, which marks the widgets
 * already there. A rebuild makes m_order first, since the build methods read it, and they fill the
 * maps by id that refreshStates later walks. What the user does leaves through the callbacks in
 * m_inputs, and these may bring new inputs before they return.
 */
#include "shell/tree/korvane_project_tree.h"

#include "base/guarded_call.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "look/wrap_row_layout.h"
#include "markers/viewer_tarnel_anchor_photos.h"
#include "shell/chrome/glyph_tool_button.h"
#include "shell/chrome/surface_backdrop.h"
#include "shell/tree/capture_information.h"
#include "shell/tree/floor_level_overview.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/tree/project_tree_floor_switcher.h"
#include "shell/tree/project_tree_glyphs.h"
#include "shell/tree/project_tree_menus.h"
#include "shell/tree/project_tree_row_widgets.h"
#include "shell/tree/project_tree_section.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Multiplied by the folder's depth to give the section's indent: 0 at the top, 4 for a child
// folder, 8 for a grandchild.
constexpr int kFolderIndentPerDepth = 4;

// An action of the compact toolbar: a 40×36 icon button, always enabled.
QToolButton *railAction(char16_t glyph, const QString &tooltip, const QString &key,
    std::function<void()> action, QWidget *parent)
{
    QToolButton *button = makeGlyphToolButton(glyph, tooltip, key, QSize(40, 36), 19);
    button->setParent(parent);
    // An empty action leaves the button without a connection, which the photo drop hint relies on.
    // The button is also the context of the connection, so the action goes when the button does.
    if (action) {
        QObject::connect(button, &QToolButton::clicked, button, std::move(action));
    }
    return button;
}

// A cheap test for another project or other contents, by id and hash. It decides whether the floor
// filter and the hover are thrown away, while structureEquals compares the whole package to decide
// on a rebuild.
bool capturesDiffer(const ViewerProjectPackage &a, const ViewerProjectPackage &b)
{
    return a.project.id != b.project.id || a.sha256 != b.sha256;
}

} // namespace

// What the build methods share during a single rebuild. It lives on the stack of rebuild, so
// nothing that outlasts the rebuild, such as a tile's action, may hold a reference to it.
struct KorvaneProjectTree::Build
{
    QHash<QString, QPointer<ProjectTreeCaptureTile>> reused;
    QHash<QString, ViewerMeasurementStyle> styles;
    QSet<QString> linkedIds;
    std::optional<QList<KorvaneCapture>> unarchivedRecords; // made on first use
};

KorvaneProjectTree::KorvaneProjectTree(KorvaneProjectTreeInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"viewer-project-tree"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"viewer-project-tree-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_layout->addWidget(m_scroll, 1);
    attachController(m_inputs.controller);
    // The filter has to be set before the first rebuild, which reads it for the toolbar, the floor
    // switcher and the captures to show.
    syncFloorWithSelectedCapture();
    rebuild();
}

KorvaneProjectTree::~KorvaneProjectTree()
{
    ++m_generation;
    // The controller holds this tree from attach on, so it must let go of it before the tree is
    // gone.
    if (m_controller) {
        m_controller->detach(this);
    }
}

// Leaves the former controller before joining the new one, so the tree is not attached to two at
// once. A null controller simply leaves the tree without one.
void KorvaneProjectTree::attachController(KorvaneProjectTreeController *controller)
{
    if (m_controller && m_controller != controller) {
        m_controller->detach(this);
    }
    m_controller = controller;
    if (m_controller) {
        m_controller->attach(this, this);
    }
}

void KorvaneProjectTree::setInputs(KorvaneProjectTreeInputs inputs)
{
    if (inputs.controller != m_controller) {
        attachController(inputs.controller);
    }
    // These three comparisons need the old inputs and so must come before the move below
    // overwrites them.
    const bool packageChanged = capturesDiffer(inputs.package, m_inputs.package);
    const bool selectionChanged = inputs.selectedCaptureId != m_inputs.selectedCaptureId;
    const bool sameStructure = !packageChanged && structureEquals(inputs);
    m_inputs = std::move(inputs);
    // A floor choice or a hovered id from the former contents may name something the new package
    // does not have, so both start afresh.
    if (packageChanged) {
        ++m_generation;
        m_filter = ProjectTreeFloorFilter{};
        m_hoveredCaptureId.reset();
    }
    // Taken after the reset above, so it differs from m_filter below only if following the
    // selected capture changed the floor.
    const ProjectTreeFloorFilter before = m_filter;
    // The floor follows the capture only when the selection or the package changes. Doing this on
    // each call would undo the user's choice of another floor whenever some unrelated input is
    // refreshed.
    if (selectionChanged || packageChanged) {
        syncFloorWithSelectedCapture();
    }
    if (sameStructure && before == m_filter) {
        refreshStates();
    } else {
        rebuild();
    }
}

// Compares the inputs that decide which widgets exist and how they are set up. Selection, linked
// capture and drop target are left out because refreshStates can apply them to the present
// widgets. Of onMoveToMeasurement only the presence counts, as it decides whether tiles can be
// dragged; the functions themselves cannot be compared.
bool KorvaneProjectTree::structureEquals(const KorvaneProjectTreeInputs &other) const
{
    const KorvaneProjectTreeInputs &mine = m_inputs;
    return other.package == mine.package && other.cloudProjectId == mine.cloudProjectId
        && other.archivedCaptureIds == mine.archivedCaptureIds
        && other.canEditStructure == mine.canEditStructure
        && other.canDropPhotos == mine.canDropPhotos
        && other.canManageFloorLevels == mine.canManageFloorLevels
        && other.canReassignPhoto == mine.canReassignPhoto && other.captureSort == mine.captureSort
        && other.compact == mine.compact
        && bool(other.onMoveToMeasurement) == bool(mine.onMoveToMeasurement);
}

// Switches the filter to the floor of the selected capture so that its tile is among those shown.
// With no selection, or an id the package does not hold, the filter stays as it is.
void KorvaneProjectTree::syncFloorWithSelectedCapture()
{
    if (!m_inputs.selectedCaptureId) {
        return;
    }
    const ViewerCapture *selected = m_inputs.package.captureById(*m_inputs.selectedCaptureId);
    if (!selected) {
        return;
    }
    // Uses an order of its own because m_order is not made until the first rebuild and still
    // describes the former package when setInputs calls this.
    const ProjectTreeOrder order(m_inputs.package, m_inputs.captureSort);
    m_filter = { order.definedFloorId(selected->capture), false };
}

ProjectTreeCaptureTile *KorvaneProjectTree::tileFor(const QString &captureId) const
{
    return m_tiles.value(captureId);
}

ProjectTreeSection *KorvaneProjectTree::sectionFor(const QString &nodeId) const
{
    return m_sections.value(nodeId);
}

void KorvaneProjectTree::setSectionOpen(const QString &nodeId, bool open)
{
    // Remembered even if no such section exists at the moment; makeSection reads it when the node
    // is next built.
    m_openSections.insert(nodeId, open);
    if (ProjectTreeSection *section = m_sections.value(nodeId)) {
        section->setOpen(open);
    }
}

// Replaces the rows and the toolbar but carries capture tiles over by capture id. The steps depend
// on their order: the new m_order, tiles parked under the tree, maps cleared, old rows let go, new
// rows built, unused tiles deleted and marks applied. m_openSections is not cleared, which is how
// sections stay open across rebuilds.
void KorvaneProjectTree::rebuild()
{
    ++m_buildCount;
    m_order = std::make_unique<ProjectTreeOrder>(m_inputs.package, m_inputs.captureSort);
    Build build;
    // Keeps the old tiles reachable by id after m_tiles is cleared, for captureTile to pick from.
    build.reused = m_tiles;
    // Tiles leave the old rows before those go, so their thumbnails survive the rebuild.
    for (const QPointer<ProjectTreeCaptureTile> &tile : std::as_const(m_tiles)) {
        if (tile) {
            tile->hide();
            tile->setParent(this);
        }
    }
    m_tiles.clear();
    m_sections.clear();
    m_spaceAreas.clear();
    m_promotedTitles.clear();
    m_spaceTitles.clear();
    m_folderSections.clear();
    // The old rows go after the event that asked for the rebuild: a floor button, a space
    // title or a menu may be among them, still handling its click.
    for (QWidget *old : { m_toolbar.data(), m_scroll->takeWidget() }) {
        // Both are null on the first build, when there are no old rows yet.
        if (old) {
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    }

    QList<KorvaneCapture> records;
    for (const ViewerCapture &entry : m_inputs.package.captures) {
        records.append(entry.capture);
    }
    FloorPlanMarkerLinks links = m_inputs.markerLinks;
    // The styles are computed with both functions filled in, since calling an empty std::function
    // throws. Only this local copy is completed: measuredAnchorIds looks at m_inputs to see
    // whether a projection was really given.
    if (!links.projectedMarkers) {
        links.projectedMarkers = [](const KorvaneCapture &) { return QList<ViewerTarnelDoor>(); };
    }
    if (!links.anchorPhotoCaptureIds) {
        links.anchorPhotoCaptureIds = [](const QList<KorvaneCapture> &, const KorvaneCapture &) {
            return QHash<QString, QStringList>();
        };
    }
    build.styles = viewerMeasurementStyles(records, m_inputs.package.spaces, links);
    build.linkedIds = linkedCaptureIds(m_inputs.package);

    m_toolbar = buildToolbar(build);
    m_layout->insertWidget(0, m_toolbar);

    auto *content = new QWidget;
    content->setObjectName(u"viewer-project-tree-rows"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 4, 8);
    column->setSpacing(4);
    const ProjectTreeOrder &order = *m_order;
    const QList<KorvaneFloorLevel> floors = order.floorLevels();
    if (!floors.isEmpty()) {
        // Showing all floors wins over a selected floor, and with neither the choice is the entry
        // for captures without a floor.
        const QString choice = m_filter.showAllFloors ? allFloorsId()
            : m_filter.selectedFloorId                ? *m_filter.selectedFloorId
                                                      : unassignedFloorId();
        column->addWidget(new ProjectTreeFloorSwitcher(floors, order.hasCaptureWithoutFloor(),
            choice, [this](const QString &id) { selectFloor(id); }));
    } else if (m_inputs.canEditStructure && m_inputs.canManageFloorLevels) {
        // With no floors there is nothing to switch between, so an editor who may manage floors
        // gets a button for the first plan in the switcher's place.
        column->addWidget(
            railAction(
                treeGlyphs::addLocation, u"Dodaj etažo in tloris"_s, u"viewer-first-floor-plan"_s,
                [this] { guardedCallCopy(logFailure, m_inputs.onImportFloorPlan); }, nullptr),
            0, Qt::AlignHCenter);
    }
    // The root gets no section of its own: its child folders and spaces stand directly in the
    // column, and its menu and drops belong to the project tile in the toolbar.
    if (const KorvaneFolder *root = order.rootFolder()) {
        for (const KorvaneFolder &child : order.childFolders(root->id)) {
            column->addWidget(buildFolderTile(build, child, 0));
        }
        const QList<KorvaneSpace> spaces = order.spacesInFolder(*root);
        const QList<KorvaneSpace> promoted = order.promotedSpacesForFolder(*root, spaces);
        for (const KorvaneSpace &space : spaces) {
            // A promoted space of the root is shown without a title row, because there is no
            // folder title here for it to merge into.
            const bool merged = std::any_of(promoted.begin(), promoted.end(),
                [&](const KorvaneSpace &p) { return p.id == space.id; });
            column->addWidget(
                merged ? buildPromotedRootSpace(build, space) : buildSpaceTile(build, space));
        }
    }
    for (const KorvaneFolder &folder : order.topLevelFolders()) {
        column->addWidget(buildFolderTile(build, folder, 0));
    }
    // Whether the archive appears depends on the archived ids alone, not on the floor filter, so
    // switching floors does not make the section come and go.
    if (m_inputs.cloudProjectId && !m_inputs.archivedCaptureIds.isEmpty()) {
        column->addWidget(buildArchiveTile(build));
    }
    column->addStretch(1);
    m_content = content;
    const int scrollValue = m_scroll->verticalScrollBar()->value();
    m_scroll->setWidget(content);
    // This must follow setWidget, which turns the background fill of its widget on.
    content->setAutoFillBackground(false); // the tree shows what lies behind it
    m_scroll->verticalScrollBar()->setValue(scrollValue);

    for (const QPointer<ProjectTreeCaptureTile> &tile : std::as_const(build.reused)) {
        // A capture that has left the package, or that the filter now hides, got no place in the
        // new rows. Its old tile would otherwise stay hidden under the tree.
        if (tile && !m_tiles.contains(tile->capture().capture.id)) {
            delete tile;
        }
    }
    // The new titles, sections and drop areas carry no marks yet, and reused tiles may carry old
    // ones.
    refreshStates();
}

QWidget *KorvaneProjectTree::buildToolbar(Build &)
{
    const ProjectTreeOrder &order = *m_order;
    const bool edit = m_inputs.canEditStructure;
    const std::optional<ViewerCapture> plan =
        order.floorPlanOverview(m_inputs.archivedCaptureIds, m_filter);
    // The former tile is only waiting for its deletion and may still exist. Clearing the pointer
    // keeps refreshStates from marking it when no new project tile is made.
    m_projectTile = nullptr;
    // With nothing to offer, a plain gap of 6 takes the toolbar's place under the same object
    // name, so rebuild can insert and replace it like the real one.
    if (!edit && !plan) {
        auto *gap = new QWidget;
        gap->setObjectName(u"viewer-project-tree-toolbar"_s);
        gap->setFixedHeight(6);
        return gap;
    }
    auto *surface = new ViewerTarnelSurface;
    TarnelSurfaceLook look;
    look.elevation = ViewerTarnelElevation::inset;
    look.radius = 14;
    surface->setLook(look);
    auto *row = new QWidget;
    auto *wrap = new WrapRowLayout(2, 2, row);
    wrap->setCentred(true);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (edit) {
        wrap->addWidget(buildProjectTile(order.rootFolder()));
    }
    if (plan) {
        wrap->addWidget(railAction(
            treeGlyphs::map, u"Prikaži tloris"_s, u"viewer-show-floor-plan"_s,
            [this] { openFloorPlan(); }, row));
    }
    if (edit && m_inputs.canManageFloorLevels) {
        wrap->addWidget(railAction(
            treeGlyphs::layers, u"Upravljaj etaže"_s, u"viewer-manage-floor-levels"_s,
            [this] { guardedCallCopy(logFailure, m_inputs.onManageFloorLevels); }, row));
        wrap->addWidget(railAction(
            treeGlyphs::addLocation, u"Uvozi tloris"_s, u"viewer-import-floor-plan"_s,
            [this] { guardedCallCopy(logFailure, m_inputs.onImportFloorPlan); }, row));
    }
    if (edit) {
        wrap->addWidget(railAction(
            treeGlyphs::createFolder, u"Ustvari novo mapo"_s, u"viewer-create-folder"_s,
            [this] {
                guardedCallCopy(logFailure, m_inputs.onCreateFolder, std::optional<QString>());
            },
            row));
    }
    if (edit && m_inputs.canDropPhotos) {
        auto *hint = railAction(treeGlyphs::addPhoto, u"Spusti fotografijo na projekt ali mapo"_s,
            u"cloud-photo-drop-hint"_s, {}, row);
        // The button only tells the user that photos can be dropped, so it stays out of the
        // keyboard order.
        hint->setFocusPolicy(Qt::NoFocus);
        wrap->addWidget(hint);
    }
    // The project tile is a raised surface of its own, so the row stands over the toolbar's.
    QWidget *toolbar = overSurface(surface, row, QMargins(4, 4, 4, 4));
    toolbar->setObjectName(u"viewer-project-tree-toolbar"_s);
    return toolbar;
}

QWidget *KorvaneProjectTree::buildProjectTile(const KorvaneFolder *root)
{
    auto *tile = new ProjectTile;
    tile->setToolTip(u"Projekt · "_s + m_inputs.package.project.name);
    tile->setAccessibleName(tile->toolTip());
    m_projectTile = tile;
    if (root) {
        // The actions below outlive this call and the package may be replaced meanwhile, so they
        // hold a copy of the folder or its id, not the pointer.
        const KorvaneFolder folder = *root;
        tile->menuRequested = [this, folder](QPointF pos) { showFolderMenu(folder, pos, true); };
        if (m_inputs.canEditStructure) {
            tile->setAcceptDrops(true);
            tile->accepts = [this, id = folder.id](
                                const QString &capture) { return acceptsCaptureInto(capture, id); };
            tile->over = [this, id = folder.id](const QString &) { setDragOverFolder(id); };
            tile->left = [this, id = folder.id] {
                // Clears the mark only while it is still this folder's, so a late leave cannot
                // wipe the mark of the folder the drag has already reached.
                if (m_dragOverFolderId == id) {
                    setDragOverFolder(std::nullopt);
                }
            };
            tile->dropped = [this, id = folder.id](
                                const QString &captureId) { dropCaptureInto(captureId, id); };
        }
    }
    return tile;
}

// Makes a section for a node and registers it for sectionFor and setSectionOpen. A node seen for
// the first time starts closed; afterwards the user's toggles are written to m_openSections and
// read back here on the next rebuild.
ProjectTreeSection *KorvaneProjectTree::makeSection(
    const QString &nodeId, QWidget *title, int indent)
{
    auto *section = new ProjectTreeSection(nodeId, title, indent);
    section->setOpen(m_openSections.value(nodeId, false));
    section->setToggled([this, nodeId](bool open) { m_openSections.insert(nodeId, open); });
    m_sections.insert(nodeId, section);
    return section;
}

// Builds a folder with its child folders first and its spaces after them, calling itself one level
// deeper for each child. A promoted space gets no section of its own: its captures go straight
// into the folder's body.
QWidget *KorvaneProjectTree::buildFolderTile(Build &build, const KorvaneFolder &folder, int depth)
{
    const ProjectTreeOrder &order = *m_order;
    const QList<KorvaneFolder> children = order.childFolders(folder.id);
    const QList<KorvaneSpace> spaces = order.spacesInFolder(folder);
    const QList<KorvaneSpace> promoted = order.promotedSpacesForFolder(folder, spaces);
    QWidget *title =
        ProjectTreeSectionLabel::room(folder.name, depth, folder.iconKey, folder.iconSvg);
    if (!promoted.isEmpty()) {
        // The folder's title then also stands for the first promoted space: a click on it selects
        // that space, and refreshStates marks it along with the space.
        title = selectableSpaceTitle(promoted.first(), title);
    }
    ProjectTreeSection *section =
        makeSection(ProjectTreeNodeIds::folder(folder.id), title, depth * kFolderIndentPerDepth);
    if (!promoted.isEmpty()) {
        // The space has no drop area of its own here, so the folder's title row is registered in
        // its place, under the same key that wrapSpaceDropArea gives an area.
        m_promotedTitles.insert(promoted.first().id, section->titleRow());
        section->titleRow()->setProperty(
            "photoDropKey", u"space-photo-drop-target-"_s + promoted.first().id);
    }
    m_folderSections.insert(folder.id, section);
    // At depth 0 only a folder with child folders gets the outline; each deeper folder gets the
    // faint frame, with children or without.
    section->setFrame(depth == 0 ? (children.isEmpty() ? ProjectTreeSection::Frame::none
                                                       : ProjectTreeSection::Frame::outline)
                                 : ProjectTreeSection::Frame::faint);
    for (const KorvaneFolder &child : children) {
        section->bodyLayout()->addWidget(buildFolderTile(build, child, depth + 1));
    }
    for (const KorvaneSpace &space : spaces) {
        const bool merged = std::any_of(promoted.begin(), promoted.end(),
            [&](const KorvaneSpace &p) { return p.id == space.id; });
        if (merged) {
            addCaptureTiles(build, section->bodyLayout(),
                order.visibleCapturesInSpace(space.id, m_inputs.archivedCaptureIds, m_filter),
                false);
        } else {
            section->bodyLayout()->addWidget(buildSpaceTile(build, space));
        }
    }
    section->setMenuRequested([this, folder](QPointF pos) { showFolderMenu(folder, pos, false); });
    setFolderDropActions(*section, folder);
    return section;
}

// A space that is not promoted gets a section of its own, at indent 0 even inside a nested folder,
// and a drop area around the whole section.
QWidget *KorvaneProjectTree::buildSpaceTile(Build &build, const KorvaneSpace &space)
{
    QWidget *title = selectableSpaceTitle(space, ProjectTreeSectionLabel::room(space.name, 0));
    ProjectTreeSection *section = makeSection(ProjectTreeNodeIds::space(space.id), title, 0);
    addCaptureTiles(build, section->bodyLayout(),
        m_order->visibleCapturesInSpace(space.id, m_inputs.archivedCaptureIds, m_filter), false);
    return wrapSpaceDropArea(space, section);
}

QWidget *KorvaneProjectTree::buildPromotedRootSpace(Build &build, const KorvaneSpace &space)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The captures lie openly in the column, with no section to close, so this space has no entry
    // in m_openSections or m_spaceTitles.
    addCaptureTiles(build, layout,
        m_order->visibleCapturesInSpace(space.id, m_inputs.archivedCaptureIds, m_filter), false);
    return wrapSpaceDropArea(space, column);
}

// Wraps the content in a widget that can show a photo drop mark. Registering it by space id is
// what lets refreshStates mark it when the drop target names this space.
QWidget *KorvaneProjectTree::wrapSpaceDropArea(const KorvaneSpace &space, QWidget *content)
{
    auto *area = new PhotoDropDecoration;
    area->setObjectName(u"space-photo-drop-target-"_s + space.id);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    m_spaceAreas.insert(space.id, area);
    return area;
}

QWidget *KorvaneProjectTree::selectableSpaceTitle(const KorvaneSpace &space, QWidget *title)
{
    // Copies of the action and the space: the choice may rebuild the tree, and with it this title.
    auto *selectable = new SpaceTitle(space.id, title, [this, space] {
        if (m_inputs.onSpaceSelected) {
            callCopy(m_inputs.onSpaceSelected, space);
        }
    });
    m_spaceTitles.insert(space.id, selectable);
    return selectable;
}

QWidget *KorvaneProjectTree::buildArchiveTile(Build &build)
{
    // The number in the title counts what passes the floor filter, so it can read "Arhiv (0)" on a
    // floor without archived captures while the section itself remains.
    const QList<ViewerCapture> archived =
        m_order->visibleArchivedCaptures(m_inputs.archivedCaptureIds, m_filter);
    auto *title = ProjectTreeSectionLabel::glyph(
        u"Arhiv ("_s + QString::number(archived.size()) + u')', treeGlyphs::archive, 0);
    ProjectTreeSection *section = makeSection(ProjectTreeNodeIds::archive(), title, 0);
    section->setObjectName(u"cloud-archived-captures"_s);
    addCaptureTiles(build, section->bodyLayout(), archived, true);
    return section;
}

void KorvaneProjectTree::addCaptureTiles(
    Build &build, QVBoxLayout *column, const QList<ViewerCapture> &captures, bool archived)
{
    for (const ViewerCapture &capture : captures) {
        column->addWidget(captureTile(build, capture, archived), 0, Qt::AlignHCenter);
    }
}

// Takes the tile of the capture from the last build if there is one, else makes a new one, then
// sets everything that depends on the inputs again. A reused tile was hidden when it was parked,
// hence the call to show.
ProjectTreeCaptureTile *KorvaneProjectTree::captureTile(
    Build &build, const ViewerCapture &capture, bool archived)
{
    const QString &id = capture.capture.id;
    ProjectTreeCaptureTile *tile = build.reused.value(id);
    if (tile) {
        tile->setCapture(capture);
    } else {
        tile = new ProjectTreeCaptureTile(capture);
    }
    tile->show();
    m_tiles.insert(id, tile);
    if (capture.capture.kind == KorvaneCaptureKind::floorPlan) {
        tile->setMeasuredAnchorIds(measuredAnchorIds(build, capture));
    }
    // Starts from the tile's present state, so fields not set here keep their values; the selected
    // and highlighted flags are set by refreshStates at the end of the rebuild.
    ProjectTreeCaptureTile::State state = tile->state();
    state.archived = archived;
    state.compact = m_inputs.compact;
    state.linked = build.linkedIds.contains(id);
    state.style = build.styles.contains(id) ? std::optional(build.styles.value(id)) : std::nullopt;
    // An archived capture cannot be dragged. Any other needs leave to be reassigned and somewhere
    // to go: a folder, if the structure can be edited, or a measurement.
    state.draggable = !archived && m_inputs.canReassignPhoto
        && (m_inputs.canEditStructure || bool(m_inputs.onMoveToMeasurement));
    tile->setState(state);
    // The tree's own actions run as copies: what they do gives the tree new inputs.
    tile->setActions({
        .activated =
            [this](const ViewerCapture &chosen) {
                setCaptureHover(std::nullopt, std::nullopt);
                if (m_inputs.onCaptureSelected) {
                    callCopy(m_inputs.onCaptureSelected, chosen);
                }
            },
        .hovered =
            [this](const ViewerCapture &hovered, std::optional<QPointF> pos) {
                if (pos) {
                    setCaptureHover(hovered, pos);
                } else if (m_hoveredCaptureId == hovered.capture.id) {
                    setCaptureHover(std::nullopt, std::nullopt);
                }
            },
        .menuRequested = [this, archived](const ViewerCapture &target,
                             QPointF pos) { showCaptureMenu(target, archived, pos); },
        .dragStarted =
            [this](const ViewerCapture &dragged) {
                setCaptureHover(std::nullopt, std::nullopt);
                if (m_inputs.onCaptureDragStarted) {
                    callCopy(m_inputs.onCaptureDragStarted, dragged);
                }
            },
        .dragEnded =
            [this] {
                if (m_inputs.onCaptureDragEnded) {
                    callCopy(m_inputs.onCaptureDragEnded);
                }
            },
    });
    return tile;
}

// Finds which anchors of a floor plan count as measured. A function given in the inputs answers
// alone; without one and without a marker projection the set is empty; otherwise the ids are
// computed from the plan's projected markers and the captures that are not archived.
QSet<QString> KorvaneProjectTree::measuredAnchorIds(Build &build, const ViewerCapture &plan) const
{
    if (m_inputs.measuredAnchorIdsOf) {
        return m_inputs.measuredAnchorIdsOf(plan);
    }
    if (!m_inputs.markerLinks.projectedMarkers) {
        return {};
    }
    // Filled for the first floor plan that needs it and shared by the rest of the rebuild: three
    // plans copy the records once, and a project without plans not at all.
    if (!build.unarchivedRecords) {
        build.unarchivedRecords.emplace();
        for (const ViewerCapture &entry : m_inputs.package.captures) {
            if (!m_inputs.archivedCaptureIds.contains(entry.capture.id)) {
                build.unarchivedRecords->append(entry.capture);
            }
        }
    }
    const QList<QString> ids = viewerMeasuredTarnelAnchorIds(*build.unarchivedRecords, plan.capture,
        m_inputs.markerLinks.projectedMarkers(plan.capture));
    return QSet<QString>(ids.begin(), ids.end());
}

bool KorvaneProjectTree::acceptsCaptureInto(const QString &captureId, const QString &folderId) const
{
    const ViewerCapture *capture = m_inputs.package.captureById(captureId);
    // The folder that already holds the capture refuses it, as the move would change nothing, and
    // so does any folder for an id the package does not know.
    return m_inputs.canEditStructure && capture && capture->capture.folderId != folderId;
}

void KorvaneProjectTree::setFolderDropActions(
    ProjectTreeSection &section, const KorvaneFolder &folder)
{
    // Without leave to edit, the section gets no drop actions at all.
    if (!m_inputs.canEditStructure) {
        return;
    }
    const QString id = folder.id;
    section.setDropActions({
        .accepts = [this, id](const QString &capture) { return acceptsCaptureInto(capture, id); },
        .over = [this, id](const QString &) { setDragOverFolder(id); },
        .left =
            [this, id] {
                if (m_dragOverFolderId == id) {
                    setDragOverFolder(std::nullopt);
                }
            },
        .dropped = [this, id](const QString &captureId) { dropCaptureInto(captureId, id); },
    });
}

void KorvaneProjectTree::dropCaptureInto(const QString &captureId, const QString &folderId)
{
    // The drag is over, so the mark goes first, whether or not the capture is found and a move
    // follows.
    setDragOverFolder(std::nullopt);
    const ViewerCapture *capture = m_inputs.package.captureById(captureId);
    if (capture && m_inputs.onMoveCaptureToFolder) {
        // Copies of the action, the capture and the folder: the move gives the tree a new
        // package, and the rebuild deletes the drop target that holds the folder's id.
        callCopy(m_inputs.onMoveCaptureToFolder, *capture, QString(folderId));
    }
}

// A single id serves the project tile and all folder sections, so a drag marks one folder at a
// time. Repeated reports over the same folder end here without a refresh.
void KorvaneProjectTree::setDragOverFolder(const std::optional<QString> &folderId)
{
    if (m_dragOverFolderId != folderId) {
        m_dragOverFolderId = folderId;
        refreshStates();
    }
}

// Applies selection, hover and drop marks to the widgets of the last build without making or
// moving any. The maps hold guarded pointers, so an entry whose widget is gone is skipped.
void KorvaneProjectTree::refreshStates()
{
    const ViewerCapture *selected = m_inputs.selectedCaptureId
        ? m_inputs.package.captureById(*m_inputs.selectedCaptureId)
        : nullptr;
    for (const QPointer<ProjectTreeCaptureTile> &tile : std::as_const(m_tiles)) {
        if (!tile) {
            continue;
        }
        const QString &id = tile->capture().capture.id;
        ProjectTreeCaptureTile::State state = tile->state();
        state.selected = m_inputs.selectedCaptureId == id;
        // The highlight has two sources, the capture linked from outside and the one hovered in
        // the tree; either is enough.
        state.highlighted = m_inputs.linkedCaptureId == id || m_hoveredCaptureId == id;
        tile->setState(state);
    }
    for (auto it = m_spaceTitles.cbegin(); it != m_spaceTitles.cend(); ++it) {
        if (auto *title = static_cast<SpaceTitle *>(it.value().data())) {
            // A title is marked when its space is selected itself and also when the selected
            // capture lies in that space.
            title->setSelected(m_inputs.selectedSpaceId == it.key()
                || (selected && selected->capture.spaceId == it.key()));
        }
    }
    const std::optional<KorvaneProjectPhotoDropTarget> &target = m_inputs.photoDropTarget;
    for (auto it = m_spaceAreas.cbegin(); it != m_spaceAreas.cend(); ++it) {
        if (auto *area = static_cast<PhotoDropDecoration *>(it.value().data())) {
            area->setMarked(target && target->spaceId == it.key());
        }
    }
    for (auto it = m_folderSections.cbegin(); it != m_folderSections.cend(); ++it) {
        auto *section = static_cast<ProjectTreeSection *>(it.value().data());
        if (!section || !m_order) {
            continue;
        }
        // A folder is marked by a drag over it, or by a photo drop target whose space is promoted
        // into it, since that space has no drop area of its own.
        bool marked = m_dragOverFolderId == it.key();
        if (!marked && target && target->spaceId && m_order->folderById(it.key())) {
            const KorvaneFolder &folder = *m_order->folderById(it.key());
            for (const KorvaneSpace &space :
                m_order->promotedSpacesForFolder(folder, m_order->spacesInFolder(folder))) {
                marked = marked || space.id == *target->spaceId;
            }
        }
        section->setMarked(marked);
    }
    if (auto *tile = static_cast<ViewerTarnelSurface *>(m_projectTile.data())) {
        const KorvaneFolder *root = m_order ? m_order->rootFolder() : nullptr;
        // A photo drop target without a space means the project as a whole, which the project tile
        // stands for, just as it does for a drag over the root folder.
        tile->setSelected((root && m_dragOverFolderId == root->id) || (target && !target->spaceId));
    }
}

// Shows the chosen floor and then asks for its overview capture to be selected. Captures without a
// floor have no overview, so that choice changes the filter and leaves the selection alone.
void KorvaneProjectTree::selectFloor(const QString &floorId)
{
    const bool unassigned = floorId == unassignedFloorId();
    std::optional<ViewerCapture> chosen;
    if (!unassigned) {
        chosen = selectFloorLevelOverviewCapture(
            m_inputs.package.captures, floorId, m_inputs.archivedCaptureIds);
    }
    // The rows are about to be replaced, so the hover ends here instead of pointing at a tile that
    // may not come back.
    setCaptureHover(std::nullopt, std::nullopt);
    m_filter = { unassigned ? std::nullopt : std::optional(floorId), false };
    rebuild();
    // Comes last, as the callback may hand the tree new inputs; by then the filter and the rows
    // already show the floor. A capture that is selected already is not asked for again.
    if (chosen && m_inputs.selectedCaptureId != chosen->capture.id && m_inputs.onCaptureSelected) {
        callCopy(m_inputs.onCaptureSelected, *chosen);
    }
}

void KorvaneProjectTree::openFloorPlan()
{
    // Looked up again at the click with the current filter, not kept from when the button was
    // made; without a plan nothing happens.
    const std::optional<ViewerCapture> plan =
        m_order->floorPlanOverview(m_inputs.archivedCaptureIds, m_filter);
    if (plan && m_inputs.onCaptureSelected) {
        callCopy(m_inputs.onCaptureSelected, *plan);
    }
}

void KorvaneProjectTree::setCaptureHover(
    const std::optional<ViewerCapture> &capture, const std::optional<QPointF> &windowPos)
{
    const std::optional<QString> id = capture ? std::optional(capture->capture.id) : std::nullopt;
    // Tiles are refreshed only when another capture is hovered or the hover ends, not for each
    // movement within one tile.
    if (id != m_hoveredCaptureId) {
        m_hoveredCaptureId = id;
        refreshStates();
    }
    // The callback runs even for an unchanged capture, so that it learns each new position.
    if (m_inputs.onCaptureHover) {
        callCopy(m_inputs.onCaptureHover, capture, windowPos);
    }
}

} // namespace korvane
