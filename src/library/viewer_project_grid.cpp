/*
 * Shows one project's photos and folders as a scrolling column, either as a tree of expandable
 * rows or as cards with one folder open at a time. New data comes in through setInputs, which
 * re-indexes the package when needed and then rebuilds the sections or, for lighter changes,
 * passes new state to the widgets already there. Selection, dragging, expanded folders and the
 * open folder are kept in the grid itself. Moves, opened photos and layout changes go out through
 * the callbacks in the inputs, and the view follows when new inputs come back.
 */
#include "library/viewer_project_grid.h"

#include "base/guarded_call.h"
#include "library/viewer_folder_contents_drop_target.h"
#include "library/viewer_grid_capture_flow.h"
#include "library/viewer_grid_drop_rules.h"
#include "library/viewer_grid_folder_element.h"
#include "library/viewer_project_grid_header.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_style.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"
#include "shell/tree/floor_level_overview.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr qreal kPlateRadius = 20;
constexpr int kGridSideMargin = 16;
constexpr int kRowBottom = 12;
constexpr int kCardMaximumWidth = 280;
constexpr int kCardGap = 14;
constexpr qreal kCardAspect = 1.35;
constexpr qreal kDragSourceOpacity = 0.28;
constexpr qreal kGridDraggedOpacity = 0.42;
constexpr char16_t kLayersGlyph = 0xe53b; // layers
constexpr char16_t kBackGlyph = 0xe5c4; // arrow_back
constexpr char16_t kFileMoveGlyph = 0xe675; // drive_file_move

// Folder cards in columns of at most 280 px, 1.35 times as wide as high.
class CardFlow : public QWidget
{
public:
    explicit CardFlow(QList<QWidget *> cards)
        : m_cards(std::move(cards))
    {
        for (QWidget *card : std::as_const(m_cards)) {
            card->setParent(this);
        }
        setSizePolicy(viewerGridHeightForWidthPolicy());
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // This and resizeEvent must use the same width, gap and aspect, or the cards would not fit
        // the height given. A width of 600 leaves 568 for the cards after two margins of 16, and
        // one more 16 is added below them. The floor of 1 keeps a very narrow flow from asking for
        // a negative width.
        return placeViewerGridTiles(m_cards.size(), std::max(1, width - 2 * kGridSideMargin),
                   kCardMaximumWidth, kCardGap, kCardAspect)
                   .height
            + kGridSideMargin;
    }
    QSize sizeHint() const override { return { 600, heightForWidth(600) }; }
    QSize minimumSizeHint() const override { return { 0, 0 }; }

protected:
    // Places the cards; the layout has already given the flow its height for this width.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const ViewerGridTilePlacement placement = placeViewerGridTiles(m_cards.size(),
            std::max(1, width() - 2 * kGridSideMargin), kCardMaximumWidth, kCardGap, kCardAspect);
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            m_cards[i]->setGeometry(placement.boxes[i].translated(kGridSideMargin, 0));
        }
    }

private:
    QList<QWidget *> m_cards;
};

// A surface that runs an action when clicked or when Enter or Space is pressed on it.
class ClickSurface : public ViewerTarnelSurface
{
public:
    explicit ClickSurface(std::function<void()> onClick)
        : m_onClick(std::move(onClick))
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the surface does nothing, so the user can still back out of a press.
        // The action may rebuild the body, which hides this surface but deletes it on a later
        // turn, so it is still alive when the call returns.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            guardedCall(logFailure, m_onClick);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space) {
            guardedCall(logFailure, m_onClick);
            return;
        }
        ViewerTarnelSurface::keyPressEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

// Wraps the child in a new holder that has no parent yet and no top margin; the caller has to put
// the holder into a layout or another widget, which then owns it.
QWidget *withMargins(QWidget *child, int left, int right, int bottom)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(left, 0, right, bottom);
    layout->addWidget(child);
    return holder;
}

} // namespace

// The order matters: the drag controller exists before buildScreen hands it the scroll area, and
// the index is built before rebuildBody reads it.
ViewerProjectGrid::ViewerProjectGrid(
    ViewerProjectGridInputs inputs, QWidget *parent, ViewerGridClock clock)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("viewer-project-grid"));
    setFocusPolicy(Qt::ClickFocus);
    m_drag = new ViewerGridDragController(this, std::move(clock), this);
    m_drag->setOnEnded([this] { stopDrag(); });
    m_scope = m_inputs.package ? viewerGridPackageScope(*m_inputs.package) : QString();
    m_openFolderId = m_inputs.initialFolderId;
    buildScreen();
    reindex();
    rebuildBody();
}

ViewerProjectGrid::~ViewerProjectGrid()
{
    if (m_menu) {
        m_menu->close();
    }
    // The callback is dropped before the stop, so a drag that ends here does not run stopDrag and
    // refresh the widgets of a grid being destroyed.
    m_drag->setOnEnded({});
    m_drag->stop();
}

void ViewerProjectGrid::buildScreen()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *plate = new ViewerTarnelPanel;
    plate->setRadius(kPlateRadius);
    plate->setPadding(QMargins(0, 0, 0, 0));
    outer->addWidget(plate);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *rootLabel = new QWidget;
    auto *rootRow = new QHBoxLayout(rootLabel);
    rootRow->setContentsMargins(12, 10, 12, 10);
    rootRow->setSpacing(6);
    auto *rootIcon = new QLabel(QString(QChar(kFileMoveGlyph)));
    rootIcon->setFont(materialIconFont(18));
    rootRow->addWidget(rootIcon);
    rootRow->addWidget(new QLabel(QStringLiteral("Izven map")));
    // Passes no destination folder, which stands for the project's top level. The header gets this
    // target next, and refreshStates tells it through showDropRoot when the target is wanted.
    m_dropRoot = new ViewerFolderContentsDropTarget(
        { .canAccept =
                [this](
                    const ViewerGridDragData &data) { return canDropContents(data, std::nullopt); },
            .onAccept = [this](
                            const ViewerGridDragData &data) { dropContents(data, std::nullopt); } },
        rootLabel);
    m_dropRoot->setObjectName(QStringLiteral("viewer-grid-drop-root"));
    m_header = new ViewerProjectGridHeader(m_dropRoot);
    layout->addWidget(m_header);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    markTarnelShadowHost(m_content); // tile and card shadows reach past their rows and flows
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(0);
    m_scroll->setWidget(m_content);
    // Scrolling moves the visible band, and a changed range means the content or the viewport has
    // another height. Either can bring other tiles into view, so both lead to syncTiles.
    connect(
        m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncTiles(); });
    connect(
        m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { syncTiles(); });
    m_drag->setScrollArea(m_scroll);
    m_bodyTarget = new ViewerFolderContentsDropTarget(
        { .canAccept =
                [this](const ViewerGridDragData &data) {
                    // With cards the background stands for the open folder, or for the top level
                    // when none is open; with rows it stands for no folder and takes nothing.
                    if (m_inputs.folderLayout != ViewerFolderLayout::cards) {
                        return false;
                    }
                    const ViewerGridFolder *open = cardFolder();
                    return canDropContents(
                        data, open ? std::optional<QString>(open->folder.id) : std::nullopt);
                },
            .onAccept =
                [this](const ViewerGridDragData &data) {
                    // Looked up again at the drop, because hovering over a card during the drag
                    // can have opened another folder.
                    const ViewerGridFolder *open = cardFolder();
                    dropContents(
                        data, open ? std::optional<QString>(open->folder.id) : std::nullopt);
                } },
        m_scroll);
    layout->addWidget(m_bodyTarget, 1);

    m_empty = new QLabel(QStringLiteral("V tem projektu še ni slik."));
    m_empty->setObjectName(QStringLiteral("viewer-project-grid-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(m_empty, 1);
    plate->setChild(column);

    // The message is a child of the grid outside its layouts, so it can float over the photos, and
    // placeTransient has to set its place.
    m_transient = new QLabel(this);
    m_transient->setObjectName(QStringLiteral("viewer-project-grid-message"));
    m_transient->setAlignment(Qt::AlignCenter);
    m_transient->setWordWrap(true);
    m_transient->setStyleSheet(QStringLiteral("QLabel { background: rgba(32, 33, 36, 230); color: "
                                              "white; border-radius: 10px; padding: 10px 16px; }"));
    m_transient->hide();
    m_transientTimer = new QTimer(this);
    m_transientTimer->setSingleShot(true);
    connect(m_transientTimer, &QTimer::timeout, m_transient, &QWidget::hide);
}

// The new inputs are swapped in first, so that what is called below, stopDrag's refresh included,
// reads them; the old ones serve to find what changed. A structural change leads to rebuildBody,
// anything else, such as another current photo, to refreshStates alone.
void ViewerProjectGrid::setInputs(ViewerProjectGridInputs inputs)
{
    const ViewerProjectGridInputs previous = std::exchange(m_inputs, std::move(inputs));
    const QString scope = m_inputs.package ? viewerGridPackageScope(*m_inputs.package) : QString();
    bool structural = false;
    // What was expanded, selected, opened or dragged refers to ids of the former scope, so it is
    // dropped with it.
    if (scope != m_scope) {
        m_scope = scope;
        m_expanded.clear();
        m_selection.clear();
        m_openFolderId = m_inputs.initialFolderId;
        m_drag->stop();
        stopDrag();
        structural = true;
    }
    // The package is compared by pointer, so a new object counts as changed even with equal
    // content.
    if (m_inputs.package != previous.package || m_inputs.captureSort != previous.captureSort) {
        reindex();
        structural = true;
    }
    // Acts on a newly given folder alone: within one scope, the same folder sent again, or none,
    // leaves the user where they have gone since.
    if (m_inputs.initialFolderId != previous.initialFolderId && m_inputs.initialFolderId) {
        m_openFolderId = m_inputs.initialFolderId;
        structural = true;
    }
    QSet<QString> present;
    if (m_inputs.package) {
        for (const ViewerCapture &capture : m_inputs.package->captures) {
            present.insert(capture.capture.id);
        }
    }
    // Ids that left the package leave the selection, so its count and moves do not include photos
    // that are gone. Without a package the kept set is empty.
    m_selection.retain(present);
    // These are read while the sections are built, for example in deciding whether an empty folder
    // gets a row or a floor heading is enabled. refreshStates does not touch that, so a rebuild is
    // needed.
    structural = structural || previous.folderLayout != m_inputs.folderLayout
        || previous.busy != m_inputs.busy || previous.canMoveCaptures != m_inputs.canMoveCaptures
        || previous.canEditFolders != m_inputs.canEditFolders;
    if (structural) {
        rebuildBody();
    } else {
        refreshStates();
    }
}

void ViewerProjectGrid::reindex()
{
    m_index = m_inputs.package ? indexViewerGridPackage(*m_inputs.package, m_inputs.captureSort)
                               : ViewerGridFolderIndex{};
    for (auto it = m_expanded.begin(); it != m_expanded.end();) {
        it = m_index.shownFolderIds.contains(*it) ? std::next(it) : m_expanded.erase(it);
    }
}

// The result points into m_index and holds until the next reindex. It is null both when no folder
// is open and when the open id is not in the index, as after a deletion, and rebuildBody then
// shows the top level.
const ViewerGridFolder *ViewerProjectGrid::cardFolder() const
{
    return m_openFolderId ? m_index.find(*m_openFolderId) : nullptr;
}

ViewerCaptureIdSet ViewerProjectGrid::visibleIds() const
{
    return viewerGridVisibleIds(m_index, m_inputs.folderLayout, cardFolder(), m_expanded);
}

QString ViewerProjectGrid::titleText() const
{
    if (m_selection.isActive()) {
        return QStringLiteral("Izbrano: ") + QString::number(m_selection.ids().size());
    }
    const qsizetype count = m_inputs.package ? m_inputs.package->captures.size() : 0;
    return QStringLiteral("Vse slike · ") + QString::number(count);
}

QString ViewerProjectGrid::transientMessage() const
{
    return m_transient->isVisible() ? m_transient->text() : QString();
}

int ViewerProjectGrid::tileCount() const
{
    int count = 0;
    for (const QPointer<ViewerGridCaptureFlow> &flow : m_flows) {
        if (flow) {
            count += int(flow->tiles().size());
        }
    }
    return count;
}

void ViewerProjectGrid::rebuildBody()
{
    // The old sections may be on the call stack (a hover that expands its own row), so they go
    // on the next turn. The scroll position stays while the package does.
    const int offset = m_scroll->verticalScrollBar()->value();
    // Compared before m_shownScope is updated: a rebuild for the same scope keeps the offset, a
    // new scope starts at 0.
    const bool keepOffset = m_scope == m_shownScope;
    m_shownScope = m_scope;
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old widgets can exist until a later turn, so they are struck from these lists at once;
    // refreshStates and syncTiles then reach the new ones alone.
    m_flows.clear();
    m_folderElements.clear();
    const bool cards = m_inputs.folderLayout == ViewerFolderLayout::cards;
    const bool hasLevels = m_inputs.package && !m_inputs.package->project.floorLevels.isEmpty();
    if (!cards) {
        if (!m_index.rootCaptures.isEmpty()) {
            addCaptureGrid(m_sections, m_index.rootCaptures, 0);
        }
        addFloorSections(m_sections, m_index.folders, false);
    } else if (const ViewerGridFolder *open = cardFolder()) {
        addParentRow(m_sections, *open);
        addFolderCards(m_sections, open->children);
        if (!open->captures.isEmpty()) {
            addCaptureGrid(m_sections, open->captures, 0);
        }
    } else {
        if (!m_index.folders.isEmpty() || hasLevels) {
            addFloorSections(m_sections, m_index.folders, true);
        }
        if (!m_index.rootCaptures.isEmpty()) {
            addCaptureGrid(m_sections, m_index.rootCaptures, 0);
        }
    }
    m_sections->addStretch(1);
    // The stretch just added is one item, so a count of 1 means that no section was built. A
    // project with floors but no photos has headings, hence a higher count, and is not shown as
    // empty.
    const bool empty =
        m_sections->count() == 1 && (!m_inputs.package || m_inputs.package->captures.isEmpty());
    m_empty->setVisible(empty);
    m_bodyTarget->setVisible(!empty);
    m_scroll->setObjectName(QStringLiteral("viewer-project-grid-scroll-") + m_scope);
    refreshStates();
    m_content->adjustSize();
    // The scroll range fits the new sections once they have been laid out, so the offset waits for
    // a later turn. Passing this as the context cancels the call if the grid is gone by then.
    QTimer::singleShot(0, this, [this, offset, keepOffset] {
        m_scroll->verticalScrollBar()->setValue(keepOffset ? offset : 0);
        syncTiles();
    });
}

// Splits the folders by floor: each level takes its own out of the list, and what is left comes
// last. Of five folders, two on the first level, one on the second and two on none, the sections
// hold 2, 1 and 2.
void ViewerProjectGrid::addFloorSections(
    QVBoxLayout *column, const QList<ViewerGridFolder> &folders, bool cards)
{
    const ThemeData &theme = themeOf(this);
    QList<KorvaneFloorLevel> levels =
        m_inputs.package ? m_inputs.package->project.floorLevels : QList<KorvaneFloorLevel>{};
    // Stable, so levels with the same sortOrder keep the package's order.
    std::stable_sort(
        levels.begin(), levels.end(), [](const KorvaneFloorLevel &a, const KorvaneFloorLevel &b) {
            return a.sortOrder < b.sortOrder;
        });
    QList<ViewerGridFolder> rest = folders;
    const auto emitSection = [&](const std::optional<KorvaneFloorLevel> &level,
                                 const QList<ViewerGridFolder> &members) {
        // A level without folders still gets its heading, which opens its floor plan; an empty
        // rest gets nothing.
        if (members.isEmpty() && !level) {
            return;
        }
        if (level) {
            auto *heading = new QPushButton(QString(QChar(kLayersGlyph)) + u' ' + level->name);
            heading->setObjectName(QStringLiteral("viewer-project-grid-floor-") + level->id);
            heading->setToolTip(QStringLiteral("Odpri tloris etaže ") + level->name);
            setViewerButtonKind(heading, ViewerButtonKind::text);
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
            heading->setStyleSheet(QStringLiteral("text-align: left;"));
            heading->setEnabled(!m_inputs.busy);
            const KorvaneFloorLevel shown = *level;
            connect(heading, &QPushButton::clicked, this, [this, shown] { openFloorPlan(shown); });
            column->addWidget(
                withMargins(heading, kGridSideMargin, kGridSideMargin, 4), 0, Qt::AlignLeft);
        } else if (!levels.isEmpty()) {
            // Needed where there are floors to tell these folders from; without levels the list
            // stands with no heading.
            auto *heading = new QLabel(QStringLiteral("Drugi prostori"));
            QPalette palette = heading->palette();
            palette.setColor(QPalette::WindowText, theme.colorScheme.primary);
            heading->setPalette(palette);
            column->addWidget(withMargins(heading, kGridSideMargin + 8, kGridSideMargin, 8));
        }
        if (cards) {
            if (!members.isEmpty()) {
                addFolderCards(column, members);
            }
        } else {
            for (const ViewerGridFolder &node : members) {
                addFolderRow(column, node, 0, {});
            }
        }
    };
    for (const KorvaneFloorLevel &level : std::as_const(levels)) {
        QList<ViewerGridFolder> members;
        for (auto it = rest.begin(); it != rest.end();) {
            // A folder naming a level that the package does not have matches none and stays in the
            // rest, so it is not lost from view.
            if (it->folder.floorLevelId == level.id) {
                members.append(*it);
                it = rest.erase(it);
            } else {
                ++it;
            }
        }
        emitSection(level, members);
    }
    emitSection(std::nullopt, rest);
}

// Nests up to three widgets: the element itself, a plain holder when the folder can be dragged,
// and the drop target outside. The element is kept in m_folderElements by id, because
// refreshStates has to reach it inside these wrappers.
QWidget *ViewerProjectGrid::folderElement(
    const ViewerGridFolder &node, bool card, const QStringList &path)
{
    auto *element = new ViewerGridFolderElement(this,
        card ? ViewerGridFolderElement::Kind::card : ViewerGridFolderElement::Kind::row, node,
        path);
    m_folderElements.insert(node.folder.id, element);
    QWidget *source = element;
    if (canDragFolder(node.folder)) {
        source = withMargins(element, 0, 0, 0);
        source->setObjectName(QStringLiteral("viewer-grid-folder-drag-") + node.folder.id);
    }
    const QString id = node.folder.id;
    const QString scope = m_scope;
    ViewerFolderContentsDropTarget::Options options{
        .canAccept =
            [this, id](const ViewerGridDragData &data) {
                return canDropContents(data, viewerGridFolderDestination(*m_inputs.package, id));
            },
        .onAccept = [this, id](const ViewerGridDragData &data) { dropContents(data, id); },
    };
    if (card) {
        // A completed hover opens the card's folder, so that a drop can go deeper. The scope kept
        // from the build stops a late hover from opening an id of the former package scope.
        options.onHoverComplete = [this, id, scope] {
            if (!m_inputs.busy && scope == m_scope) {
                m_openFolderId = id;
                rebuildBody();
            }
        };
    } else {
        // Hovering expands but does not collapse: a row that is open already is left alone, which
        // also spares a rebuild during the drag.
        options.onHoverComplete = [this, id] {
            if (!m_inputs.busy && !m_expanded.contains(id)) {
                m_expanded.insert(id);
                rebuildBody();
            }
        };
    }
    auto *target = new ViewerFolderContentsDropTarget(std::move(options), source);
    target->setObjectName(
        (card ? QStringLiteral("viewer-grid-card-drop-") : QStringLiteral("viewer-grid-drop-"))
        + id);
    return target;
}

void ViewerProjectGrid::addFolderRow(
    QVBoxLayout *column, const ViewerGridFolder &node, int depth, QStringList path)
{
    // An empty folder serves as a place to move photos to or as something to edit, so a user who
    // can do neither sees neither it nor its subfolders.
    if (node.count == 0 && !m_inputs.canMoveCaptures && !m_inputs.canEditFolders) {
        return;
    }
    // path is this call's own copy, so a sibling does not inherit the name added here. For Kitchen
    // inside House the row gets House, Kitchen.
    path.append(node.folder.name);
    column->addWidget(withMargins(folderElement(node, false, path),
        kGridSideMargin + viewerGridIndent(depth) - 3, kGridSideMargin - 3, kRowBottom - 3));
    if (!m_expanded.contains(node.folder.id)) {
        return;
    }
    if (!node.captures.isEmpty()) {
        addCaptureGrid(column, node.captures, depth + 1);
    }
    for (const ViewerGridFolder &child : node.children) {
        addFolderRow(column, child, depth + 1, path);
    }
}

void ViewerProjectGrid::addFolderCards(QVBoxLayout *column, const QList<ViewerGridFolder> &folders)
{
    QList<QWidget *> cards;
    for (const ViewerGridFolder &node : folders) {
        cards.append(folderElement(node, true, { node.folder.name }));
    }
    if (!cards.isEmpty()) {
        column->addWidget(new CardFlow(cards));
    }
}

void ViewerProjectGrid::addCaptureGrid(
    QVBoxLayout *column, const QList<ViewerCapture> &captures, int depth)
{
    // The flow gets a function and not a snapshot, so a later refreshStates picks up the selection
    // and drag as they are then.
    auto *flow = new ViewerGridCaptureFlow(this, captures, depth, [this](const QString &id) {
        // The current photo is marked only outside selection mode, where the same mark would make
        // it look selected.
        const bool highlighted = m_selection.contains(id)
            || (!m_selection.isActive() && m_inputs.currentCapture
                && m_inputs.currentCapture->capture.id == id);
        // The tile the drag began on fades most and those moving with it less: with three of ten
        // photos dragged, one has 0.28, two have 0.42 and seven have 1.0.
        const qreal opacity = id == m_dragSourceId && m_draggingCaptureIds.contains(id)
            ? kDragSourceOpacity
            : m_draggingCaptureIds.contains(id) ? kGridDraggedOpacity
                                                : 1.0;
        return ViewerGridTileState{ .highlighted = highlighted,
            .selectionMode = m_selection.isActive(),
            .enabled = !m_inputs.busy,
            .opacity = opacity };
    });
    m_flows.append(flow);
    column->addWidget(flow);
}

void ViewerProjectGrid::addParentRow(QVBoxLayout *column, const ViewerGridFolder &folder)
{
    const ThemeData &theme = themeOf(this);
    // Copied, because folder lies in m_index, which a reindex replaces, while the click comes
    // later.
    const std::optional<QString> parentId = folder.folder.parentFolderId;
    const QString scope = m_scope;
    auto *row = new ClickSurface([this, parentId, scope] {
        if (m_inputs.busy || scope != m_scope) {
            return;
        }
        m_openFolderId = parentId; // the project root or none leads to the top level
        rebuildBody();
    });
    row->setObjectName(QStringLiteral("viewer-grid-parent-row"));
    row->setElevation(ViewerTarnelElevation::inset);
    row->setRadius(12);
    row->setPadding(QMargins(12, 8, 12, 8));
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *back = new QLabel(QString(QChar(kBackGlyph)));
    back->setFont(materialIconFont(20));
    line->addWidget(back);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const TextStyle titleStyle = theme.textTheme.titleSmall.value_or(TextStyle{});
    texts->addWidget(new ViewerTextLabel(
        folder.folder.name, titleStyle.withColor(theme.colorScheme.onSurface), 1));
    texts->addWidget(new QLabel(QStringLiteral("Nazaj v nadrejeno mapo")));
    line->addLayout(texts, 1);
    row->setChild(content);
    const std::optional<QString> destination =
        m_inputs.package ? viewerGridFolderDestination(*m_inputs.package, parentId) : std::nullopt;
    auto *target = new ViewerFolderContentsDropTarget(
        { .canAccept =
                [this, destination](
                    const ViewerGridDragData &data) { return canDropContents(data, destination); },
            .onAccept = [this, destination](
                            const ViewerGridDragData &data) { dropContents(data, destination); } },
        row);
    target->setObjectName(QStringLiteral("viewer-grid-drop-parent"));
    column->addWidget(
        withMargins(target, kGridSideMargin - 3, kGridSideMargin - 3, kRowBottom - 3));
}

// Hands the current selection, drag and busy state to widgets that already exist. Code that
// changes one of these has to call this or rebuildBody, which calls it in turn, or the header and
// check boxes would show the old state.
void ViewerProjectGrid::refreshStates()
{
    const bool busy = m_inputs.busy;
    // The handlers for layout, sort, new folder and moving photos test busy and the conditions
    // they need again when they run, because the inputs may have changed since the header was last
    // filled.
    m_header->setInputs({ .title = titleText(),
        .folderLayout = m_inputs.folderLayout,
        .captureSort = m_inputs.captureSort,
        .busy = busy,
        .canEditFolders = m_inputs.canEditFolders,
        .canCreateFolder = m_inputs.package && viewerGridHasRoomForFolders(*m_inputs.package),
        .showDropRoot = m_inputs.canMoveCaptures && (m_selection.isActive() || m_draggingFolderId),
        .selectionMode = m_selection.isActive(),
        .canMoveToProject = m_inputs.canMoveToProject,
        .selectionEmpty = m_selection.isEmpty(),
        // The owner's actions run as copies, with copies of what they are handed: they give the
        // grid new inputs while they run.
        .onLayout =
            [this](ViewerFolderLayout layout) {
                if (!m_inputs.busy && m_inputs.onFolderLayoutChanged) {
                    callCopy(m_inputs.onFolderLayoutChanged, layout);
                }
            },
        .onSort =
            [this](ViewerCaptureSort sort) {
                if (!m_inputs.busy && m_inputs.onCaptureSortChanged) {
                    callCopy(m_inputs.onCaptureSortChanged, sort);
                }
            },
        .onCreateFolder =
            [this] {
                if (!m_inputs.busy && m_inputs.canEditFolders && m_inputs.onCreateFolder
                    && m_inputs.package && viewerGridHasRoomForFolders(*m_inputs.package)) {
                    callCopy(m_inputs.onCreateFolder, std::optional<QString>());
                }
            },
        .onSelectAll =
            [this] {
                if (m_inputs.busy || !m_inputs.package) {
                    return;
                }
                // Goes over the package and not visibleIds, so photos in closed folders are
                // selected as well.
                ViewerCaptureIdSet all;
                for (const ViewerCapture &capture : m_inputs.package->captures) {
                    all.append(capture.capture.id);
                }
                m_selection.selectAll(all);
                refreshStates();
            },
        .onMoveToProject =
            [this] {
                if (!m_inputs.busy && m_inputs.canMoveToProject && !m_selection.isEmpty()
                    && m_inputs.onMoveCapturesToProject) {
                    callCopy(m_inputs.onMoveCapturesToProject, m_selection.ids());
                }
            },
        .onEndSelection =
            [this] {
                if (!m_inputs.busy) {
                    endSelection();
                }
            },
        .onProjectMenu = [this](QPoint at) { openProjectMenu(at); } });
    for (const QPointer<ViewerGridCaptureFlow> &flow : std::as_const(m_flows)) {
        if (flow) {
            flow->refreshStates();
        }
    }
    for (auto it = m_folderElements.cbegin(); it != m_folderElements.cend(); ++it) {
        ViewerGridFolderElement *element = it.value();
        const ViewerGridFolder *node = m_index.find(it.key());
        if (!element || !node) {
            continue;
        }
        // A row keeps its check box usable even with no photos, while a card's is off when the
        // count is 0.
        element->setState({ .selectionMode = m_selection.isActive(),
            .groupValue = viewerGroupValue(m_selection, viewerGridFolderCaptureIds(*node)),
            .checkEnabled =
                element->kind() == ViewerGridFolderElement::Kind::row || node->count > 0,
            .enabled = !busy,
            .expanded = m_expanded.contains(it.key()),
            .dragging = m_draggingFolderId == it.key() });
    }
}

void ViewerProjectGrid::syncTiles()
{
    QWidget *viewport = m_scroll->viewport();
    for (const QPointer<ViewerGridCaptureFlow> &flow : std::as_const(m_flows)) {
        if (!flow) {
            continue;
        }
        // The viewport's corner in the flow's own coordinates: for a flow that begins at 1200,
        // with the content scrolled to 1500, it is y 300, and a viewport 800 high then covers 300
        // to 1100. kCacheExtent widens that above and below, so tiles are there before they scroll
        // into view.
        const QRect visible(flow->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        flow->showTilesIn(visible.adjusted(0, -kCacheExtent, 0, kCacheExtent));
    }
}

// The grid takes the keyboard when it appears (Escape, Tab into the tiles), unless something
// inside it has it already; no header control shows as focused before the user gets there.
void ViewerProjectGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QWidget *focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        setFocus(Qt::OtherFocusReason);
    }
}

void ViewerProjectGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTransient();
    // The sections may get their new places after this event, so the tiles are synced on a later
    // turn.
    QTimer::singleShot(0, this, [this] { syncTiles(); });
}

void ViewerProjectGrid::placeTransient()
{
    // 48 px narrower than the grid, but within 120 to 560: a grid 500 wide gives 452, one 1000
    // wide gives 560 and one 150 wide gives 120. The width is fixed first, because the height of
    // the wrapped text depends on it.
    m_transient->setFixedWidth(std::max(std::min(width() - 48, 560), 120));
    m_transient->adjustSize();
    m_transient->move((width() - m_transient->width()) / 2, height() - m_transient->height() - 24);
}

void ViewerProjectGrid::keyPressEvent(QKeyEvent *event)
{
    // Repeats of a held key are left out, so one press does not act twice. Escape without a
    // selection goes on to QWidget, which lets the parent have it.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_selection.isActive()
        && !m_inputs.busy) {
        endSelection();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewerProjectGrid::endSelection()
{
    m_selection.clear();
    rebuildBody(); // check boxes leave the rows and the "Izven map" target the header
}

// The photos, the grabbed tile and the dragged folder are forgotten together, since the tiles'
// opacity, the folder's dragging state and the header's drop target are drawn from them; the
// refresh then brings all of these back to rest.
void ViewerProjectGrid::stopDrag()
{
    m_draggingCaptureIds.clear();
    m_dragSourceId.clear();
    m_draggingFolderId.reset();
    refreshStates();
}

// Built anew for each question, so the drop rules see the inputs and index as they stand. The
// context holds a bare pointer to the package and must not be kept past a change of inputs.
ViewerGridDropContext ViewerProjectGrid::dropContext() const
{
    ViewerGridDropContext context{ .package = m_inputs.package.get(),
        .scope = m_scope,
        .busy = m_inputs.busy,
        .canMoveCaptures = m_inputs.canMoveCaptures,
        .canEditFolders = m_inputs.canEditFolders };
    for (const ViewerCapture &capture : m_index.rootCaptures) {
        context.rootCaptureIds.insert(capture.capture.id);
    }
    return context;
}

bool ViewerProjectGrid::canDropContents(
    const ViewerGridDragData &data, const std::optional<QString> &destination) const
{
    return viewerGridCanDropContents(dropContext(), data, destination);
}

bool ViewerProjectGrid::canDragFolder(const KorvaneFolder &folder) const
{
    return viewerGridCanDragFolder(dropContext(), folder);
}

void ViewerProjectGrid::dropContents(
    const ViewerGridDragData &data, const std::optional<QString> &rawDestination)
{
    if (!m_inputs.package) {
        return;
    }
    // The raw id is translated first and the rules are then asked again, because the package, the
    // busy state or the rights can have changed since the target last accepted the drag.
    const std::optional<QString> destination =
        viewerGridFolderDestination(*m_inputs.package, rawDestination);
    if (!canDropContents(data, destination)) {
        return;
    }
    // Photos and folders each go to their own callback. The grid moves nothing itself; the result
    // shows once new inputs arrive.
    if (const auto *photos = std::get_if<ViewerPhotoDrag>(&data)) {
        guardedCallCopy(logFailure, m_inputs.onMoveCapturesToFolder, photos->ids, destination);
    } else if (const auto *folder = std::get_if<ViewerFolderDrag>(&data)) {
        guardedCallCopy(logFailure, m_inputs.onMoveFolder, folder->folderId, destination);
    }
}

// Searches the package and not the index, so the answer does not depend on what is shown. The
// pointer holds as long as the package does.
const KorvaneFolder *ViewerProjectGrid::packageFolder(const QString &id) const
{
    if (!m_inputs.package) {
        return nullptr;
    }
    for (const KorvaneFolder &folder : m_inputs.package->folders) {
        if (folder.id == id) {
            return &folder;
        }
    }
    return nullptr;
}

void ViewerProjectGrid::openFloorPlan(const KorvaneFloorLevel &level)
{
    if (m_inputs.busy || !m_inputs.package) {
        return;
    }
    QList<ViewerCapture> plans;
    // Plans are gathered from the whole package, whatever folder they are in, and the level's id
    // then picks among them.
    for (const ViewerCapture &capture : m_inputs.package->captures) {
        if (capture.capture.kind == KorvaneCaptureKind::floorPlan) {
            plans.append(capture);
        }
    }
    const std::optional<ViewerCapture> plan = selectFloorLevelOverviewCapture(plans, level.id);
    if (!plan) {
        m_transient->setText(QStringLiteral("Tloris za etažo »") + level.name
            + QStringLiteral("« še ni na voljo v tem projektu."));
        m_transient->show();
        m_transient->raise();
        placeTransient();
        // Starting a running timer begins it again, so a second message gets its full time.
        m_transientTimer->start(kTransientMilliseconds);
        return;
    }
    guardedCallCopy(logFailure, m_inputs.onOpenCapture, *plan);
}

} // namespace korvane
