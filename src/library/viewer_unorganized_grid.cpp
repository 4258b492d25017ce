/*
 * Shows a sorted set of photos as a grid of tiles, with a header for sorting, marking and moving,
 * and a context menu for each photo. Inputs from the owner are replaced as a whole; recompute()
 * then derives the display order, the id lookup and the selection's view of them, after which the
 * tiles are matched to it and refresh() brings the widgets up to date. User actions change the
 * selection or call back into the owner, and they are ignored while the inputs say busy. Tiles,
 * selection and lookup are tied together by the id from identityOf().
 */
#include "library/viewer_unorganized_grid.h"

#include "base/guarded_call.h"
#include "library/viewer_unorganized_tile.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_downward_menu.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace korvane {

namespace {

constexpr int kTileGap = 12;
constexpr char16_t kMoveGlyph = 0xe675; // Material "drive_file_move"
constexpr char16_t kRefreshGlyph = 0xe5d5;

// A button's icon drawn from the icon font, in the colour the button's text takes.
QIcon glyphIcon(char16_t glyph, const QColor &color)
{
    // The 36 pixels at a ratio of 2 give an 18 by 18 drawing area, which is why the glyph below is
    // placed in logical units of 18.
    QPixmap pixmap(QSize(36, 36));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintMaterialIcon(painter, QRectF(0, 0, 18, 18), glyph, 18, color);
    // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    return QIcon(pixmap);
}

// Lays the tiles out in columns of at most the tile width, each tile 1.18 times as wide as high.
// The scroll area it fills sizes it by its height for its width; it never sets its own size in
// answer to a resize, which could make the scroll area flip it between two widths.
class TileFlow : public QWidget
{
public:
    explicit TileFlow(const QList<ViewerUnorganizedTile *> &tiles)
        : m_tiles(tiles)
    {
        // The scroll area asks the policy, not `hasHeightForWidth`.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures with the same placements() that positions the tiles, so the height promised to the
    // scroll area and the real layout cannot drift apart.
    int heightForWidth(int width) const override { return placements(width).second; }
    QSize sizeHint() const override { return { 600, heightForWidth(600) }; }
    // After the tiles changed: their places, and a new height for the scroll area to ask for.
    void tilesChanged()
    {
        // Asks the scroll area to measure again. The relayout after it is still needed, because no
        // resize event arrives when the new tiles happen to need the same size.
        updateGeometry();
        relayout();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        // Boxes and tiles come from the same list, so there is one box for each index.
        const QList<QRect> boxes = placements(tilesWidth()).first;
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            m_tiles[i]->setGeometry(boxes[i]);
        }
    }

    // The scroll area leaves its scroll bar out when the tiles fit a few pixels narrower than its
    // width, and then hands over the whole width, where the tiles may be a few pixels taller than
    // the height it gives. They are then laid out for the widest width whose rows fit, so that
    // none is cut off at the bottom.
    int tilesWidth() const
    {
        const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Tries the full width first and gives up one pixel at a time, at most a scroll bar's
        // worth and never down to zero. If no width fits, the full width is used.
        for (int narrower = 0; narrower <= scrollBarWidth && narrower < width(); ++narrower) {
            if (placements(width() - narrower).second <= height()) {
                return width() - narrower;
            }
        }
        return width();
    }

    // Returns the box of each tile and the total height for a given width. For example, 7 tiles in
    // 3 columns at width 600 are (600 - 24) / 3 = 192 wide and round(192 / 1.18) = 163 high; they
    // fill 3 rows, so the height is 3 * 163 + 2 * 12 = 513.
    std::pair<QList<QRect>, int> placements(int width) const
    {
        // Adding one gap to the width pairs each column with a gap of its own. Rounding up then
        // gives the fewest columns that keep a tile within the maximum width, and the lower bound
        // of 1 protects the divisions below.
        const int columns = std::max(1,
            int(std::ceil(double(width + kTileGap)
                / double(ViewerUnorganizedGrid::kMaximumTileWidth + kTileGap))));
        const double tileWidth = double(width - (columns - 1) * kTileGap) / columns;
        const int tileHeight = int(std::round(tileWidth / ViewerUnorganizedGrid::kTileAspect));
        QList<QRect> boxes;
        for (qsizetype i = 0; i < m_tiles.size(); ++i) {
            const int column = int(i % columns);
            const int row = int(i / columns);
            // Both edges are rounded from their exact positions, so errors do not add up across a
            // row. With 5 columns at width 600 a tile is 110.4 wide: the first spans 0 to 110, the
            // second 122 to 233. Widths differ by a pixel, but the gap stays 12.
            const int left = int(std::round(column * (tileWidth + kTileGap)));
            const int right = int(std::round(column * (tileWidth + kTileGap) + tileWidth));
            boxes.append(QRect(left, row * (tileHeight + kTileGap), right - left, tileHeight));
        }
        // The division rounds up, so a partly filled last row counts. Zero rows need their own
        // case, since the formula would otherwise give -12.
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        return { boxes, rows == 0 ? 0 : rows * tileHeight + (rows - 1) * kTileGap };
    }

    // A reference to the grid's own list, not a copy: the grid replaces the contents and then
    // calls tilesChanged().
    const QList<ViewerUnorganizedTile *> &m_tiles;
};

QList<ViewerMenuEntry> sortEntries(ViewerProjectSort current)
{
    // Each entry carries the sort's name as its value, which the button's handler turns back into
    // a sort with viewerProjectSortFromName().
    QList<ViewerMenuEntry> entries;
    for (const ViewerProjectSort sort : kViewerProjectSorts) {
        entries.append({ .value = viewerProjectSortName(sort),
            .text = viewerProjectSortPhotoLabel(sort),
            .height = 48,
            .checked = sort == current });
    }
    return entries;
}

QString menuText(const QString &value)
{
    static const QHash<QString, QString> texts{ { QStringLiteral("select"),
                                                    QStringLiteral("Označi") },
        { QStringLiteral("move"), QStringLiteral("Premakni v drug projekt") },
        { QStringLiteral("export"), QStringLiteral("Izvozi vse") },
        { QStringLiteral("archive"), QStringLiteral("Arhiviraj") },
        { QStringLiteral("delete"), QStringLiteral("Izbriši") } };
    // A value that is not in the table gives an empty text, so a new entry in photoMenuValues()
    // needs its text here as well.
    return texts.value(value);
}

} // namespace

ViewerUnorganizedGrid::ViewerUnorganizedGrid(ViewerUnorganizedGridInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("viewer-unorganized-grid"));
    // The widgets must exist first, because recompute() places tiles in the tile host and writes
    // to the labels and buttons.
    buildScreen();
    recompute();
}

ViewerUnorganizedGrid::~ViewerUnorganizedGrid()
{
    if (m_menu) {
        m_menu->close();
    }
}

void ViewerUnorganizedGrid::setInputs(ViewerUnorganizedGridInputs inputs)
{
    m_inputs = std::move(inputs);
    recompute();
}

// The id under which a photo is marked, looked up and matched to its tile. The owner's key wins
// when there is one; otherwise the capture's id serves. Ids have to be unique within the shown
// photos, since the lookup holds one photo for each.
QString ViewerUnorganizedGrid::identityOf(const ViewerCapture &photo) const
{
    if (m_inputs.keyOf) {
        if (const std::optional<QString> key = m_inputs.keyOf(photo)) {
            return *key;
        }
    }
    return photo.capture.id;
}

bool ViewerUnorganizedGrid::isSelectionPossible() const
{
    // One available action is enough. Without any, the action row is hidden and the photo menu
    // does not open.
    return m_inputs.canMove || m_inputs.onExport || m_inputs.onArchive || m_inputs.onDelete;
}

QString ViewerUnorganizedGrid::titleText() const
{
    // Marked photos replace the title altogether: "Neurejeno · 7 fotografij" becomes "Izbrano: 2"
    // once two are marked.
    const qsizetype marked = m_selection.selection().size();
    if (marked == 0) {
        return m_inputs.title + QStringLiteral(" · ") + QString::number(m_displayed.size())
            + QStringLiteral(" fotografij");
    }
    return QStringLiteral("Izbrano: ") + QString::number(marked);
}

void ViewerUnorganizedGrid::buildScreen()
{
    const ThemeData &theme = themeOf(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QWidget;
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("viewer-unorganized-title"));
    if (theme.textTheme.titleLarge) {
        m_title->setFont(theme.textTheme.titleLarge->withWeight(700).font());
    }
    titleLayout->addWidget(m_title);
    m_sort = new ViewerPopupMenuButton({});
    m_sort->setObjectName(QStringLiteral("viewer-unorganized-sort"));
    m_sort->setIcon(0xe164);
    // Reads the inputs when it is called, so the check mark follows a sort that was changed after
    // the screen was built.
    m_sort->setItemBuilder([this] { return sortEntries(m_inputs.sort); });
    connect(m_sort, &ViewerPopupMenuButton::selected, this, [this](const QVariant &value) {
        // The owner's actions run as copies: they give the grid new inputs while they run.
        if (value.isValid() && !m_inputs.busy) {
            guardedCallCopy(
                logFailure, m_inputs.onSortChanged, viewerProjectSortFromName(value.toString()));
        }
    });
    titleLayout->addWidget(m_sort);
    titleLayout->addStretch(1);

    m_actions = new QWidget;
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_endMarking = new QToolButton;
    m_endMarking->setObjectName(QStringLiteral("viewer-unorganized-clear-selection"));
    m_endMarking->setToolTip(QStringLiteral("Končaj označevanje"));
    m_endMarking->setAccessibleName(QStringLiteral("Končaj označevanje"));
    m_endMarking->setFont(materialIconFont(20));
    m_endMarking->setText(QString(QChar(materialIcons::close)));
    m_endMarking->setAutoRaise(true);
    // The handlers below test `busy` themselves as well, rather than rely on refresh() having
    // disabled their buttons.
    connect(m_endMarking, &QToolButton::clicked, this, [this] {
        if (!m_inputs.busy) {
            m_selection.clear();
            refresh();
        }
    });
    m_selectAll = new QPushButton;
    m_selectAll->setObjectName(QStringLiteral("viewer-unorganized-select-all"));
    setViewerButtonKind(m_selectAll, ViewerButtonKind::text);
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        if (m_inputs.busy) {
            return;
        }
        // One button serves both ways; refresh() gives it the label that matches what the next
        // click will do.
        if (m_selection.isEverythingMarked()) {
            m_selection.clear();
        } else {
            m_selection.selectAll();
        }
        refresh();
    });
    m_move = new QPushButton(QStringLiteral("Premakni v projekt"));
    m_move->setIcon(glyphIcon(kMoveGlyph, theme.colorScheme.onPrimary));
    m_move->setObjectName(QStringLiteral("viewer-unorganized-move"));
    setViewerButtonKind(m_move, ViewerButtonKind::filled);
    connect(m_move, &QPushButton::clicked, this, [this] {
        // The same conditions as in refresh(), which hides the button without `canMove` and
        // disables it without a selection.
        if (!m_inputs.busy && m_inputs.canMove && !m_selection.selection().isEmpty()) {
            guardedCallCopy(logFailure, m_inputs.onMove, selectedInDisplayOrder());
        }
    });
    actions->addWidget(m_endMarking);
    actions->addWidget(m_selectAll);
    actions->addWidget(m_move);

    auto *header = new QWidget;
    m_headerLayout = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(8);
    m_headerLayout->addWidget(titleRow, 1);
    m_headerLayout->addWidget(m_actions, 0, Qt::AlignRight);
    column->addWidget(header);

    m_notice = new QWidget;
    m_noticeLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_notice);
    m_noticeLayout->setContentsMargins(0, 0, 0, 0);
    auto *noticeText = new QLabel(QStringLiteral(
        "Izid premika še ni potrjen. Ponovno pošiljanje čaka na preverjanje obeh projektov."));
    noticeText->setWordWrap(true);
    m_noticeLayout->addWidget(noticeText, 1);
    m_recheck = new QPushButton(QStringLiteral("Preveri izid"));
    m_recheck->setObjectName(QStringLiteral("viewer-unorganized-recheck-move"));
    m_recheck->setIcon(glyphIcon(kRefreshGlyph, theme.colorScheme.primary));
    setViewerButtonKind(m_recheck, ViewerButtonKind::text);
    connect(m_recheck, &QPushButton::clicked, this, [this] {
        if (!m_inputs.busy) {
            guardedCallCopy(logFailure, m_inputs.onRecheckMove);
        }
    });
    m_noticeLayout->addWidget(m_recheck, 0, Qt::AlignLeft);
    column->addWidget(m_notice);

    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("viewer-unorganized-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The empty text and the scroll area take the same stretch in the column; refresh() shows just
    // one of them at a time.
    column->addWidget(m_empty, 1);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The tiles are fitted to the width they are given, so there is nothing to scroll sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileHost = new TileFlow(m_tiles);
    m_scroll->setWidget(m_tileHost);
    m_scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns on background filling for the widget it takes.
    m_tileHost->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
}

// Rebuilds what is derived from the inputs. The order matters: the tiles follow `m_displayed`, and
// refresh() at the end reads both the selection and the new tiles.
void ViewerUnorganizedGrid::recompute()
{
    m_displayed = ViewerProjectSortPresentation::sorted<ViewerCapture>(
        m_inputs.sort, m_inputs.photos,
        [](const ViewerCapture &photo) { return photo.capture.createdAt; },
        [this](const ViewerCapture &photo) { return identityOf(photo); },
        [](const ViewerCapture &photo) { return photo.capture.displayPhotoName(); }, false);
    QStringList ids;
    // Emptied first so that photos that left the inputs are no longer found; isActionable() relies
    // on this to drop a menu choice for such a photo.
    m_byId.clear();
    for (const ViewerCapture &photo : m_displayed) {
        const QString id = identityOf(photo);
        ids.append(id);
        m_byId.insert(id, photo);
    }
    // The selection gets the ids in display order, together with whether marking is possible at
    // all under the new inputs.
    m_selection.setDisplayed(ids, isSelectionPossible());
    rebuildTiles();
    refresh();
}

// Reuses the widgets of photos that stay and creates or deletes only the difference. Going from A,
// B, C to C, A, D keeps the tiles of C and A, creates one for D and deletes that of B.
void ViewerUnorganizedGrid::rebuildTiles()
{
    QHash<QString, ViewerUnorganizedTile *> kept;
    for (ViewerUnorganizedTile *tile : std::as_const(m_tiles)) {
        kept.insert(tile->id(), tile);
    }
    QList<ViewerUnorganizedTile *> tiles;
    for (const ViewerCapture &photo : std::as_const(m_displayed)) {
        const QString id = identityOf(photo);
        // Taking the tile out of the map leaves behind just those whose photo is gone, which the
        // loop further down deletes.
        ViewerUnorganizedTile *tile = kept.take(id);
        if (!tile) {
            tile = new ViewerUnorganizedTile(this, id, photo, m_tileHost);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            tile->show();
        }
        tiles.append(tile);
    }
    for (ViewerUnorganizedTile *gone : std::as_const(kept)) {
        delete gone;
    }
    // Must happen before tilesChanged(), as the tile host lays out whatever this list holds at
    // that moment.
    m_tiles = tiles;
    // Tab follows the display order.
    for (qsizetype i = 1; i < m_tiles.size(); ++i) {
        setTabOrder(m_tiles[i - 1], m_tiles[i]);
    }
    static_cast<TileFlow *>(m_tileHost)->tilesChanged();
}

// Brings the existing widgets in line with the inputs and the selection without creating or
// removing tiles, so it is what a change of marks needs. Handlers that alter the selection call it
// afterwards, or the title, buttons and tiles would show the old marks.
void ViewerUnorganizedGrid::refresh()
{
    const bool busy = m_inputs.busy;
    const bool possible = isSelectionPossible();
    m_title->setText(titleText());
    // Without a callback for a new order the sort menu is disabled, just as it is while busy.
    m_sort->setMenuEnabled(!busy && bool(m_inputs.onSortChanged));
    m_sort->setInitialValue(viewerProjectSortName(m_inputs.sort));
    m_sort->setMenuTooltip(
        QStringLiteral("Vrstni red fotografij · ") + viewerProjectSortPhotoLabel(m_inputs.sort));
    m_actions->setVisible(possible);
    m_endMarking->setVisible(possible && m_selection.isMarking());
    m_endMarking->setEnabled(!busy);
    m_selectAll->setText(m_selection.isEverythingMarked() ? QStringLiteral("Počisti izbor")
                                                          : QStringLiteral("Izberi vse"));
    m_selectAll->setEnabled(!busy);
    m_move->setVisible(m_inputs.canMove);
    m_move->setEnabled(!busy && !m_selection.selection().isEmpty());
    // The presence of the callback is itself the signal that the outcome of a move is still open;
    // no separate flag exists.
    m_notice->setVisible(bool(m_inputs.onRecheckMove));
    m_recheck->setEnabled(!busy);
    const bool empty = m_displayed.isEmpty();
    // The text is chosen by comparing the title, so a title other than "Neurejeno" gets the
    // archive's wording.
    m_empty->setText(m_inputs.title == u"Neurejeno" ? QStringLiteral("V Neurejeno ni fotografij.")
                                                    : QStringLiteral("V arhivu ni fotografij."));
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    for (ViewerUnorganizedTile *tile : std::as_const(m_tiles)) {
        tile->setState(m_selection.isMarked(tile->id()), possible, !busy);
    }
}

// Puts the actions and the notice's button beside their text when wide and below it when narrow.
// The widgets stay the same; only the direction of the two layouts changes.
void ViewerUnorganizedGrid::arrange(bool wide)
{
    m_wide = wide;
    m_headerLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_noticeLayout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ViewerUnorganizedGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideWidth;
    // Rearranges only when the width crosses the limit, not on each step of a resize.
    if (wide != m_wide) {
        arrange(wide);
    }
}

ViewerPhotoIds ViewerUnorganizedGrid::selectedInDisplayOrder() const
{
    return m_selection.selectionInDisplayOrder();
}

void ViewerUnorganizedGrid::clickTile(const QString &id, Qt::KeyboardModifiers modifiers)
{
    // The id may belong to a photo that has since left the inputs, in which case the click is
    // dropped.
    if (m_inputs.busy || !m_byId.contains(id)) {
        return;
    }
    // The selection decides what a click means, given the Ctrl and Shift state; the grid only
    // carries out the result.
    const auto result = m_selection.click(
        id, modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier));
    if (result == ViewerUnorganizedSelection::ClickResult::open) {
        guardedCallCopy(logFailure, m_inputs.onOpen, m_byId.value(id));
        // Opening ends here without a refresh; the other outcomes go on to redraw the marks.
        return;
    }
    refresh();
}

// The check mark's path goes straight to marking, so unlike clickTile() it cannot open the photo.
void ViewerUnorganizedGrid::toggleTileCheck(const QString &id)
{
    if (m_inputs.busy) {
        return;
    }
    m_selection.mark(id, false, false);
    refresh();
}

// The values in the order the menu shows them. "select" is always offered, and "move" depends on
// the current selection, so openPhotoMenu() has to prepare the selection before asking.
QList<QString> ViewerUnorganizedGrid::photoMenuValues(const QString &id) const
{
    Q_UNUSED(id);
    QList<QString> values{ QStringLiteral("select") };
    if (m_inputs.canMove && !m_selection.selection().isEmpty()) {
        values.append(QStringLiteral("move"));
    }
    if (m_inputs.onExport) {
        values.append(QStringLiteral("export"));
    }
    if (m_inputs.onArchive) {
        values.append(QStringLiteral("archive"));
    }
    if (m_inputs.onDelete) {
        values.append(QStringLiteral("delete"));
    }
    return values;
}

// Asked when a choice arrives rather than when the menu opens, since new inputs may have come in
// between.
bool ViewerUnorganizedGrid::isActionable(const QString &id) const
{
    return isVisible() && !m_inputs.busy && m_byId.contains(id);
}

void ViewerUnorganizedGrid::openPhotoMenu(const QString &id, const QPoint &at)
{
    if (m_inputs.busy || !isSelectionPossible() || !m_byId.contains(id)) {
        return;
    }
    // Settles the selection for this photo first; the redraw then shows it behind the menu, and
    // the entries below are built from it.
    m_selection.prepareMenu(id);
    refresh();
    QList<ViewerMenuEntry> entries;
    for (const QString &value : photoMenuValues(id)) {
        entries.append({ .value = value, .text = menuText(value), .height = 48 });
    }
    ViewerDownwardMenuOptions options;
    // `at` is in the grid's coordinates and the anchor in the window's. The empty size makes the
    // anchor a point, not a button's rectangle.
    options.anchorRect = QRectF(QPointF(mapTo(window(), at)), QSizeF(0, 0));
    // The callback can run after the grid is gone, so it holds a guarded pointer and its own copy
    // of the id.
    QPointer<ViewerUnorganizedGrid> self(this);
    m_menu = showViewerDownwardMenu(
        this, entries, options, [self, id, at](std::optional<QVariant> chosen) {
            // Dropped when the grid went, is hidden or busy, or the photo left it.
            if (self && chosen && self->isActionable(id)) {
                self->choosePhotoMenu(id, at, chosen->toString());
            }
        });
}

void ViewerUnorganizedGrid::choosePhotoMenu(
    const QString &id, const QPoint &at, const QString &value)
{
    // Fixed before a branch alters the selection. For an export the format menu carries this same
    // list along, so marks changed while that menu is open do not alter what is exported.
    const ViewerPhotoIds targets = m_selection.menuTargets(id);
    if (value == u"select") {
        m_selection.markFromMenu(id);
        refresh();
    } else if (value == u"move") {
        if (m_inputs.canMove) {
            guardedCallCopy(logFailure, m_inputs.onMove, m_selection.selection());
        }
    } else if (value == u"archive") {
        guardedCallCopy(logFailure, m_inputs.onArchive, targets);
    } else if (value == u"delete") {
        guardedCallCopy(logFailure, m_inputs.onDelete, targets);
    } else if (value == u"export" && m_inputs.onExport) {
        // Exporting takes a second menu at the same point; its values, "png" or "jpg", are passed
        // to the owner as the format.
        const QList<ViewerMenuEntry> formats{ { .value = QStringLiteral("png"),
                                                  .text = QStringLiteral("PNG · brez izgub"),
                                                  .height = 48 },
            { .value = QStringLiteral("jpg"),
                .text = QStringLiteral("JPG · manjša datoteka"),
                .height = 48 } };
        ViewerDownwardMenuOptions options;
        options.anchorRect = QRectF(QPointF(mapTo(window(), at)), QSizeF(0, 0));
        QPointer<ViewerUnorganizedGrid> self(this);
        m_menu = showViewerDownwardMenu(
            this, formats, options, [self, id, targets](std::optional<QVariant> format) {
                // The grid's state is checked again, as time has passed since the first menu. The
                // callback is read from the inputs in force now, while the targets are those from
                // the first choice.
                if (self && format && self->isActionable(id)) {
                    guardedCallCopy(
                        logFailure, self->m_inputs.onExport, targets, format->toString());
                }
            });
    }
}

} // namespace korvane
