/*
 * Draws one capture of the tree and turns mouse and key events into calls of the actions the tree
 * handed over. The tile itself paints the frame and the name; the thumbnail, the measurement badge
 * and the corner layer are child widgets, which placeOverlays positions and stacks after a change
 * of size, state or picture. Once built, the thumbnail is replaced only when setCapture sees
 * another picture. The press position in m_pressPos decides whether a left press ends as a click
 * or as a drag carrying the capture id.
 */
#include "shell/tree/project_tree_capture_tile.h"

#include "base/guarded_call.h"
#include "canvas/capture_thumbnail.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/tree/project_tree_glyphs.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

const QColor kAccent(0x5D, 0x5F, 0xEF);
const QColor kSelectedFill(0xE9, 0xE9, 0xFF);
constexpr int kTileWidth = 96;
constexpr int kPadding = 6;
constexpr int kNameHeight = 32; // two lines of small text
constexpr int kBadgeMaxWidth = 48;
// Both thumbnail sizes draw from one decode at twice the larger side.
constexpr int kThumbnailDecodeWidth = 160;
constexpr int kDragImageMaxWidth = 250;
constexpr qreal kDraggedOpacity = 0.42;

void paintBrokenImage(QPainter &painter, const QRectF &box)
{
    painter.fillRect(box, QColor(0xDD, 0xDD, 0xE3));
    paintMaterialIcon(painter, box, treeGlyphs::brokenImage, 28, QColor(0x77, 0x77, 0x88));
}

} // namespace

// The corner badge sits over the thumbnail, which is a child widget of its own.
class ProjectTreeCaptureTile::CornerLayer : public QWidget
{
public:
    // The layer covers the whole tile, so its coordinates are the tile's own and paintCornerBadge
    // can use thumbnailRect unchanged.
    explicit CornerLayer(ProjectTreeCaptureTile *tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        // Without this the layer, lying on top of everything but the badge, would take the presses
        // and moves meant for the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_tile->paintCornerBadge(painter);
    }

private:
    ProjectTreeCaptureTile *m_tile;
};

// The measurement badge at the thumbnail's top left: the measurement's label in its colours.
class ProjectTreeCaptureTile::MeasurementBadge : public QWidget
{
public:
    MeasurementBadge(const QString &captureId, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"capture-measurement-label-"_s + captureId);
        // Needed because m_style starts empty: setting an empty style returns early in setStyle
        // and would never hide the badge.
        hide();
    }
    void setStyle(const std::optional<ViewerMeasurementStyle> &style)
    {
        // placeOverlays passes the style on every resize and state change, so an equal one must
        // cost nothing.
        if (style == m_style) {
            return;
        }
        m_style = style;
        setVisible(style.has_value());
        if (style) {
            setToolTip(u"Meritev "_s + style->label);
            const int text = QFontMetrics(badgeFont()).horizontalAdvance(style->label);
            // The label gets 4 pixels on each side up to the limit: a text 30 wide gives a badge
            // of 38, while one 60 wide gives 48 and is elided to 42 when painted.
            resize(qMin(kBadgeMaxWidth, text + 8), 16);
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_style) {
            return;
        }
        // Read at paint time, so the colours follow the theme on the next repaint and nothing has
        // to be stored.
        const Brightness brightness = themeOf(this).brightness;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_style->accent(brightness), 1));
        painter.setBrush(m_style->background(brightness));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.setFont(badgeFont());
        painter.drawText(rect(), Qt::AlignCenter,
            painter.fontMetrics().elidedText(m_style->label, Qt::ElideRight, width() - 6));
    }

private:
    // Both the measuring in setStyle and the painting use this font; if they differed, the badge
    // width would no longer fit its label.
    QFont badgeFont() const
    {
        QFont font = this->font();
        font.setPixelSize(10);
        font.setBold(true);
        return font;
    }

    std::optional<ViewerMeasurementStyle> m_style;
};

QString projectTreeCaptureMimeType()
{
    return u"application/x-korvane-tree-capture"_s;
}

// Gives no value for null data or a missing format. Data that has the format but no bytes gives an
// empty id, which is still a value.
std::optional<QString> projectTreeDraggedCaptureId(const QMimeData *data)
{
    if (!data || !data->hasFormat(projectTreeCaptureMimeType())) {
        return std::nullopt;
    }
    return QString::fromUtf8(data->data(projectTreeCaptureMimeType()));
}

ProjectTreeCaptureTile::ProjectTreeCaptureTile(const ViewerCapture &capture, QWidget *parent)
    : QWidget(parent)
    , m_capture(capture)
{
    setObjectName(u"capture-"_s + capture.capture.id);
    // Always the size it asks for: with many sections open the column scrolls rather than
    // squeezing the tiles until their names are cut away.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // Lets mouseMoveEvent report hover positions while no button is held.
    setMouseTracking(true);
    setAccessibleName(capture.capture.displayPhotoName());
    setToolTip(capture.capture.displayPhotoName());
    // Both overlays must exist before rebuildThumbnail, since placeOverlays uses them without a
    // null check.
    m_cornerLayer = new CornerLayer(this);
    m_measurementBadge = new MeasurementBadge(capture.capture.id, this);
    rebuildThumbnail();
}

void ProjectTreeCaptureTile::setCapture(const ViewerCapture &capture)
{
    // Compared before m_capture is overwritten. A change of name or other data alone keeps the
    // thumbnail and only refreshes the texts.
    const bool samePicture = capture.sourcePath == m_capture.sourcePath
        && capture.sha256 == m_capture.sha256
        && capture.capture.document == m_capture.capture.document
        && capture.capture.imageWidth == m_capture.capture.imageWidth
        && capture.capture.imageHeight == m_capture.capture.imageHeight;
    m_capture = capture;
    setAccessibleName(capture.capture.displayPhotoName());
    setToolTip(capture.capture.displayPhotoName());
    if (!samePicture) {
        rebuildThumbnail();
    }
    update();
}

void ProjectTreeCaptureTile::setState(const State &state)
{
    if (state == m_state) {
        return;
    }
    // Worked out before m_state is replaced, because the size functions read only m_state.
    const bool resized = state.compact != m_state.compact;
    m_state = state;
    if (resized) {
        resizeThumbnail();
        // The size policy is fixed, so the layout has to be told that sizeHint now gives another
        // height.
        updateGeometry();
    }
    // Called even when the size stays the same, as this is also how the measurement badge gets the
    // new style.
    placeOverlays();
    m_cornerLayer->update();
    update();
}

void ProjectTreeCaptureTile::setMeasuredAnchorIds(const QSet<QString> &ids)
{
    if (ids == m_measuredAnchorIds) {
        return;
    }
    // Kept besides being passed on, so that rebuildThumbnail can hand the same ids to the next
    // thumbnail.
    m_measuredAnchorIds = ids;
    if (m_thumbnail) {
        m_thumbnail->setMeasuredAnchorIds(ids);
        m_thumbnail->update();
    }
}

QWidget *ProjectTreeCaptureTile::thumbnail() const
{
    return m_thumbnail;
}

// The height adds padding, thumbnail, a gap of 4 and the name: 6 + 80 + 4 + 32 + 6 = 128, or 4 +
// 72 + 4 + 32 + 4 = 116 when compact. The width stays 96, so tiles of both sizes line up in the
// same columns.
QSize ProjectTreeCaptureTile::sizeHint() const
{
    const int side = thumbnailSide(m_state.compact);
    const int vertical = m_state.compact ? 4 : kPadding;
    return { kTileWidth, vertical + side + 4 + kNameHeight + vertical };
}

// Shared by the painting, the badge and the overlays, so they agree on the place. At a width of 96
// the left edge is 8, or 12 when compact.
QRect ProjectTreeCaptureTile::thumbnailRect() const
{
    const int side = thumbnailSide(m_state.compact);
    return { (width() - side) / 2, m_state.compact ? 4 : kPadding, side, side };
}

void ProjectTreeCaptureTile::rebuildThumbnail()
{
    // The first call comes from the constructor, with a null pointer, for which delete does
    // nothing.
    delete m_thumbnail;
    const int side = thumbnailSide(m_state.compact);
    m_thumbnail = new KorvaneCaptureThumbnail(m_capture.capture, m_capture.sourcePath,
        QSize(side, side), ThumbnailFit::cover, kThumbnailDecodeWidth, this);
    m_thumbnail->setObjectName(u"capture-thumbnail-"_s + m_capture.capture.id);
    // Presses and moves over the photo must reach the tile, whose handlers do the clicking,
    // hovering and dragging.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_thumbnail->setMeasuredAnchorIds(m_measuredAnchorIds);
    m_thumbnail->setErrorPainter(paintBrokenImage);
    // Counts thumbnails created, not changes of size, so an unchanged number shows that the photo
    // was kept.
    ++m_thumbnailLoads;
    placeOverlays();
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_thumbnail->show();
}

void ProjectTreeCaptureTile::resizeThumbnail()
{
    if (!m_thumbnail) {
        return;
    }
    // The photo was decoded for the larger side, so the compact size only scales it down; the
    // thumbnail's layers follow its box.
    const int side = thumbnailSide(m_state.compact);
    m_thumbnail->setFixedSize(side, side);
    for (QWidget *layer : m_thumbnail->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        layer->setGeometry(m_thumbnail->rect());
    }
    // The rounded mask was cut for the old side and has to be made again.
    placeOverlays();
}

void ProjectTreeCaptureTile::resizeEvent(QResizeEvent *)
{
    placeOverlays();
}

void ProjectTreeCaptureTile::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = themeOf(this);
    const Brightness brightness = theme.brightness;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(2, 1, -2, -1);
    // Stays invalid, meaning no fill, for a plain tile. A measurement style takes precedence over
    // the fill for selected or highlighted.
    QColor fill;
    if (m_state.style) {
        fill = m_state.style->background(brightness);
    } else if (m_state.selected || m_state.highlighted) {
        fill = brightness == Brightness::dark ? kAccent.darker(250) : kSelectedFill;
    }
    // A wide, mostly transparent stroke drawn first, so that the solid border lies on top of it.
    if (m_state.selected || m_state.highlighted) {
        QColor glow = kAccent;
        glow.setAlphaF(0.18);
        painter.setPen(QPen(glow, 6));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 12, 12);
    }
    // The pen is centred on its path, so the rectangle is inset by half the border: 1.5 for a
    // selected tile's 3 pixels. The outer edge then stays on the frame whatever the width.
    const qreal border = m_state.selected ? 3 : m_state.highlighted ? 2 : 0;
    painter.setPen(border > 0 ? QPen(kAccent, border) : Qt::NoPen);
    painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    painter.drawRoundedRect(
        frame.adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(theme.colorScheme.primary, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 10, 10);
    }

    const QRect thumb = thumbnailRect();
    QFont nameFont = this->font();
    nameFont.setPixelSize(12);
    nameFont.setBold(m_state.selected);
    painter.setFont(nameFont);
    painter.setPen(m_state.selected ? kAccent : theme.colorScheme.onSurface);
    const QRectF nameBox(4, thumb.bottom() + 4, width() - 8, kNameHeight);
    const QFontMetrics metrics(nameFont);
    const QString name = m_capture.capture.displayPhotoName();
    // Two lines at most: the first as much as fits, the rest cut with an ellipsis.
    QString first = name;
    QString second;
    // Finds the longest start that fits, then goes back to just after its last space. If "Kuhinja
    // severna st" is what fits of "Kuhinja severna stena", the space at 15 gives a cut of 16, so
    // the lines are "Kuhinja severna" and "stena". Without a space the word is split where it
    // stops fitting.
    if (metrics.horizontalAdvance(name) > nameBox.width()) {
        int cut = name.size();
        // Stops at one character, so the first line is never empty even in a very narrow box.
        while (cut > 1 && metrics.horizontalAdvance(name.left(cut)) > nameBox.width()) {
            --cut;
        }
        const int space = name.left(cut).lastIndexOf(u' ');
        // Excludes both no space at all, which is -1, and a leading space, which would leave the
        // first line blank.
        if (space > 0) {
            cut = space + 1;
        }
        first = name.left(cut).trimmed();
        second = metrics.elidedText(name.mid(cut), Qt::ElideRight, int(nameBox.width()));
    }
    const qreal lineHeight = nameBox.height() / 2;
    painter.drawText(QRectF(nameBox.left(), nameBox.top(), nameBox.width(), lineHeight),
        Qt::AlignHCenter | Qt::AlignVCenter, first);
    if (!second.isEmpty()) {
        painter.drawText(
            QRectF(nameBox.left(), nameBox.top() + lineHeight, nameBox.width(), lineHeight),
            Qt::AlignHCenter | Qt::AlignVCenter, second);
    }
}

void ProjectTreeCaptureTile::paintCornerBadge(QPainter &painter) const
{
    const CornerBadge badge = cornerBadge();
    if (badge == CornerBadge::none) {
        return;
    }
    // QRect::right() is left plus width minus 1: a side of 80 at x 8 gives 87, so the badge runs
    // from 67 to 87.
    const QRect thumb = thumbnailRect();
    const QRectF corner(thumb.right() - 20, thumb.bottom() - 20, 20, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawEllipse(corner.adjusted(1, 1, -1, -1));
    paintMaterialIcon(painter, corner,
        badge == CornerBadge::floorPlan ? treeGlyphs::map : treeGlyphs::addPhoto, 12, Qt::white);
}

ProjectTreeCaptureTile::CornerBadge ProjectTreeCaptureTile::cornerBadge() const
{
    if (m_capture.capture.kind == KorvaneCaptureKind::floorPlan) {
        return CornerBadge::floorPlan;
    }
    return m_state.linked ? CornerBadge::linked : CornerBadge::none;
}

QWidget *ProjectTreeCaptureTile::measurementBadge() const
{
    return m_measurementBadge;
}

// The one place that sets the geometry and stacking of the children. It can be repeated at will,
// since it works everything out from the tile's size and state.
void ProjectTreeCaptureTile::placeOverlays()
{
    const QRect thumb = thumbnailRect();
    if (m_thumbnail) {
        m_thumbnail->setGeometry(thumb);
        QPainterPath rounded;
        // The mask is in the thumbnail's own coordinates, hence the origin at 0, 0. It is needed
        // because a child widget is not clipped by the rounded shape its parent paints.
        rounded.addRoundedRect(QRectF(QPointF(0, 0), thumb.size()), 10, 10);
        m_thumbnail->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
    m_cornerLayer->setGeometry(rect());
    // A rebuilt thumbnail is the newest child and so lies on top until the layer and then the
    // badge are raised again.
    m_cornerLayer->raise();
    m_measurementBadge->setStyle(m_state.style);
    m_measurementBadge->move(thumb.left() + 3, thumb.top() + 3);
    m_measurementBadge->raise();
}

void ProjectTreeCaptureTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

// The tile's actions run as copies, handed a copy of its capture: the tree they reach rebuilds
// on what they do, giving the tile new actions and a new capture, or deleting it.
void ProjectTreeCaptureTile::mouseMoveEvent(QMouseEvent *event)
{
    if (m_actions.hovered) {
        const QPointer<ProjectTreeCaptureTile> alive(this);
        callCopy(m_actions.hovered, m_capture,
            std::optional<QPointF>(mapTo(window(), event->position())));
        if (!alive) {
            return;
        }
    }
    // The distance is the sum of both axes: with a start distance of 10, a move of 6 right and 5
    // down counts as 11 and starts the drag.
    if (m_pressPos && m_state.draggable && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressPos).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Cleared first, because startDrag may return after the tile is deleted, and so that the
        // same press cannot start a second drag or end as a click.
        m_pressPos.reset();
        startDrag();
    }
}

void ProjectTreeCaptureTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Evaluated before the press is cleared. A release outside the tile does not count as a click.
    const bool click = m_pressPos && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    // Must come before the action, after which the tile may no longer exist.
    m_pressPos.reset();
    if (click && m_actions.activated) {
        callCopy(m_actions.activated, m_capture);
    }
}

void ProjectTreeCaptureTile::enterEvent(QEnterEvent *event)
{
    if (m_actions.hovered) {
        callCopy(m_actions.hovered, m_capture,
            std::optional<QPointF>(mapTo(window(), event->position())));
    }
}

void ProjectTreeCaptureTile::leaveEvent(QEvent *)
{
    if (m_actions.hovered) {
        // An empty position tells the receiver that the pointer has left the tile.
        callCopy(m_actions.hovered, m_capture, std::optional<QPointF>());
    }
}

void ProjectTreeCaptureTile::keyPressEvent(QKeyEvent *event)
{
    // Keys without a matching action go on to QWidget, which ignores them so that the parent can
    // handle them.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && m_actions.activated) {
        callCopy(m_actions.activated, m_capture);
        return;
    }
    if (key == Qt::Key_Menu && m_actions.menuRequested) {
        // A key press has no pointer position, so the menu is asked for at the middle of the tile.
        callCopy(m_actions.menuRequested, m_capture, mapTo(window(), QPointF(rect().center())));
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectTreeCaptureTile::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_actions.menuRequested) {
        callCopy(m_actions.menuRequested, m_capture, mapTo(window(), QPointF(event->pos())));
    }
}

// Announces the drag, builds its data and image, then blocks in exec until the drop. The tile can
// be deleted during the announcement or the drag, so each is followed by a check before members
// are used again.
void ProjectTreeCaptureTile::startDrag()
{
    if (m_actions.dragStarted) {
        const QPointer<ProjectTreeCaptureTile> alive(this);
        callCopy(m_actions.dragStarted, m_capture);
        if (!alive) {
            return;
        }
    }
    auto *data = new QMimeData;
    data->setData(projectTreeCaptureMimeType(), m_capture.capture.id.toUtf8());
    // The dragged image: a small raised plate with a handle and the name on one line.
    QFont font = this->font();
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString name = metrics.elidedText(
        m_capture.capture.displayPhotoName(), Qt::ElideRight, kDragImageMaxWidth - 44);
    // The name starts at 34, after the handle: a name 120 wide gives a plate of 164, and the limit
    // of 250 leaves 206 for an elided one.
    QPixmap plate(qMin(kDragImageMaxWidth, 44 + metrics.horizontalAdvance(name)), 34);
    plate.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter painter(&plate);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kAccent, 1));
        painter.setBrush(themeOf(this).colorScheme.surface);
        painter.drawRoundedRect(QRectF(plate.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        paintMaterialIcon(painter, QRectF(6, 5, 24, 24), treeGlyphs::dragHandle, 18, kAccent);
        painter.setFont(font);
        painter.setPen(themeOf(this).colorScheme.onSurface);
        painter.drawText(QRectF(34, 0, plate.width() - 40, plate.height()), Qt::AlignVCenter, name);
    }
    auto *drag = new QDrag(this);
    drag->setObjectName(u"capture-drag-"_s + m_capture.capture.id);
    drag->setMimeData(data);
    drag->setPixmap(plate);
    // Puts the pointer over the handle icon, which is drawn at the left end of the plate.
    drag->setHotSpot(QPoint(16, plate.height() / 2));
    // The tile stays in place, faded with its thumbnail, while the capture travels.
    auto *faded = new QGraphicsOpacityEffect(this);
    faded->setOpacity(kDraggedOpacity);
    setGraphicsEffect(faded);
    // Copied before exec, since by the end the tile may be gone or hold other actions. The
    // callback runs in either case, so each started drag is also reported as ended.
    const std::function<void()> ended = m_actions.dragEnded;
    QPointer<ProjectTreeCaptureTile> alive(this);
    drag->exec(Qt::MoveAction);
    if (alive) {
        // Removing the effect also deletes it, as the widget owns it.
        setGraphicsEffect(nullptr);
    }
    if (ended) {
        ended();
    }
}

} // namespace korvane
