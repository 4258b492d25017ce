/*
 * Draws the photo or its corrected preview with the measurements and editing handles on top, and
 * turns mouse and key input into edits. The edited points, active index and mode live in
 * PerspectiveEditorState, which is held by reference and must outlive the canvas. Input handlers
 * call the state, and its changed signal leads to refresh(), which updates the overlays, requests
 * a decode if the picture differs and repaints. Pictures are decoded in the background, and a
 * result is dropped once a later decode has replaced it.
 */
#include "editing/perspective_editor/perspective_canvas.h"

#include "base/async.h"
#include "canvas/sketch_document_painter.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/viewer_perspective_geometry.h"
#include "editing/perspective_editor/perspective_canvas_geometry.h"
#include "editing/perspective_editor/perspective_canvas_overlays.h"
#include "editing/perspective_editor/perspective_editor_look.h"
#include "editing/perspective_editor/perspective_editor_state.h"
#include "editing/perspective_editor/perspective_painters.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvane {

namespace {

// The picture is decoded at most this long on its longer side: the canvas never shows more.
constexpr int kPictureLongerSide = 2048;
constexpr int kLoupeMargin = 14;
constexpr QPointF kBadgeOffset(14, 12);
const QColor kBadgeFill = QColor::fromRgba(0xCC11181C);

// Runs on a background thread and turns any exception into a null image, which paintPicture()
// skips, so the canvas stays usable without its picture.
QImage decodePictureNow(const QByteArray &bytes)
{
    try {
        PhotoDecoder decoder(bytes);
        QSize size = decoder.displayedSize();
        // Only larger pictures are scaled, because scaled() would also enlarge small ones: 4000 by
        // 3000 becomes 2048 by 1536, while 800 by 600 stays.
        if (size.isValid() && std::max(size.width(), size.height()) > kPictureLongerSide) {
            size = size.scaled(kPictureLongerSide, kPictureLongerSide, Qt::KeepAspectRatio);
        }
        return decoder.read(size);
    } catch (...) {
        return QImage();
    }
}

} // namespace

PerspectiveEditorCanvas::PerspectiveEditorCanvas(PerspectiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_switch(new PerspectiveViewSwitch(state, this))
    , m_cover(new PerspectiveBusyCover(state, this))
    , m_icons(new TarnelIconCatalogFollower(this))
{
    setObjectName(QStringLiteral("perspective-corner-surface"));
    setFocusPolicy(Qt::ClickFocus);
    // Holds because paintEvent() fills the whole rectangle before anything else; without that
    // fill, old pixels would remain around the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 160);
    connect(&state, &PerspectiveEditorState::changed, this, [this] { refresh(); });
    // The signal reports only later changes, so the first state has to be taken up here.
    refresh();
}

// The corrected picture can have other proportions than the source. Painting and hit testing both
// start from this rectangle, so normalized points land on the same spot in both.
QRectF PerspectiveEditorCanvas::imageRect() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    QSize pictureSize(m_state.inputs().imageWidth, m_state.inputs().imageHeight);
    if (fields.showingPreview && fields.previewResult) {
        pictureSize = QSize(fields.previewResult->width, fields.previewResult->height);
    }
    return perspectiveImageRect(QRectF(rect()), pictureSize);
}

// With line alignment the document is shown before or after turning. In a correction preview the
// aligned document is also carried through the perspective maps, to match the warped picture
// beneath it.
std::optional<MeasurementDocument> PerspectiveEditorCanvas::previewDocument() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const MeasurementDocument &document = m_state.inputs().document;
    try {
        if (fields.action == ViewerPerspectiveAction::alignKorvanes) {
            return fields.showBefore ? document : m_state.alignedSourceDocument();
        }
        if (fields.showingPreview) {
            return ViewerPerspectiveGeometry(m_state.correction())
                .correctDocument(m_state.alignedSourceDocument());
        }
        return document;
    } catch (const std::exception &) {
        // Whatever cannot go along is not drawn over the preview.
        if (fields.showingPreview) {
            return std::nullopt;
        }
        return document;
    }
}

QString PerspectiveEditorCanvas::badgeText() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    // Tested first, so the label for a finished correction wins over those of the chosen action.
    if (fields.showingPreview) {
        return QStringLiteral("PO PORAVNAVI");
    }
    if (fields.action == ViewerPerspectiveAction::alignKorvanes) {
        return fields.showBefore ? QStringLiteral("PRED PORAVNAVO")
                                 : QStringLiteral("PREDOGLED PO ROBU");
    }
    return QStringLiteral("IZVIRNIK");
}

// The bounds test matters because paintLoupe() indexes the edit points without a check of its own
// and relies on this answer.
bool PerspectiveEditorCanvas::showsLoupe() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    return fields.activeIndex && !fields.showingPreview && !fields.loupeImage.isNull()
        && *fields.activeIndex < int(m_state.editPoints().size());
}

const QByteArray &PerspectiveEditorCanvas::currentPictureBytes() const
{
    const PerspectiveEditorFields &fields = m_state.fields();
    if (fields.showingPreview && fields.previewResult) {
        return fields.previewResult->pngBytes;
    }
    return m_state.inputs().sourceBytes;
}

// Compares buffer addresses, not contents: copies of a QByteArray share their data, so this stays
// cheap for large photos. It is false while a newly wanted picture is still being decoded, though
// the former one may still be painted.
bool PerspectiveEditorCanvas::hasPicture() const
{
    return !m_picture.isNull() && m_pictureBytes.constData() == currentPictureBytes().constData();
}

void PerspectiveEditorCanvas::refresh()
{
    m_switch->refresh();
    m_cover->refresh();
    placeOverlays();
    decodePicture();
    update();
}

void PerspectiveEditorCanvas::decodePicture()
{
    const QByteArray &wanted = currentPictureBytes();
    // Nothing to do when these bytes are already shown or already being decoded; refresh() runs on
    // each state change and would otherwise start the same work again.
    if (wanted.constData() == m_pictureBytes.constData()
        || wanted.constData() == m_decodingBytes.constData()) {
        return;
    }
    // Keeping the array and not just its address holds the buffer alive, so a later address
    // comparison cannot match memory that was reused.
    m_decodingBytes = wanted;
    auto decoded = runInBackground([bytes = wanted] { return decodePictureNow(bytes); });
    deliverTo(this, decoded, [this, bytes = wanted](QImage image) {
        if (bytes.constData() != m_decodingBytes.constData()) {
            return; // another picture was asked for meanwhile
        }
        m_decodingBytes = QByteArray();
        // Recorded for a failed decode as well, so the same unreadable bytes are not tried again
        // on each refresh.
        m_pictureBytes = bytes;
        m_picture = std::move(image);
        // paintPicture() rebuilds this only when the size differs, so without the reset a new
        // picture of the same size would show the old pixels.
        m_scaledPicture = QPixmap();
        update();
    });
}

void PerspectiveEditorCanvas::resizeEvent(QResizeEvent *)
{
    placeOverlays();
}

void PerspectiveEditorCanvas::placeOverlays()
{
    const QSize switchSize = m_switch->sizeHint();
    // Leaves 12 pixels on each side: in a canvas 160 wide, a switch that wants 200 gets 136 and
    // starts at x 12.
    const int switchWidth = std::min(switchSize.width(), width() - 24);
    m_switch->setGeometry((width() - switchWidth) / 2, height() - 10 - switchSize.height(),
        switchWidth, switchSize.height());
    m_cover->setGeometry(rect());
    // The cover has to lie above the switch as well, since both are children of the canvas and
    // overlap.
    m_cover->raise();
}

bool PerspectiveEditorCanvas::ignoresPointer() const
{
    return m_state.fields().isBusy() || m_state.fields().showingPreview;
}

void PerspectiveEditorCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The press selects a point at once, and its position is kept so that mouseMoveEvent() can
    // tell a shaky click from a drag.
    m_pressPosition = event->position();
    m_dragStarted = false;
    pressAt(event->position());
}

void PerspectiveEditorCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    if (!m_dragStarted) {
        if ((event->position() - *m_pressPosition).manhattanLength()
            < QApplication::startDragDistance()) {
            return;
        }
        m_dragStarted = true;
        // The drag begins where the button went down, not where the threshold was crossed, so the
        // point nearest to the press is the one picked up.
        startDrag(*m_pressPosition);
    }
    dragTo(event->position());
}

void PerspectiveEditorCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressPosition.reset();
    // Ends the drag in the state only if one is under way there; a plain click never set it.
    if (m_dragStarted && m_state.fields().dragging) {
        m_state.setDragging(false);
    }
    m_dragStarted = false;
}

void PerspectiveEditorCanvas::pressAt(const QPointF &position)
{
    if (ignoresPointer()) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const PerspectiveEditorFields &fields = m_state.fields();
    const QRectF image = imageRect();
    if (fields.action == ViewerPerspectiveAction::alignKorvanes && fields.placingGuide) {
        // While a guide is being placed, a press beside the picture does nothing, and no press
        // selects an existing point.
        if (image.contains(position)) {
            m_state.placeGuidePoint(normalizedPointAt(position, image));
        }
        return;
    }
    // An empty result is handed on too, so the state also learns of a press that hit no point.
    m_state.setActiveIndex(nearestEditPoint(m_state.editPoints(), image, position));
}

void PerspectiveEditorCanvas::startDrag(const QPointF &position)
{
    const PerspectiveEditorFields &fields = m_state.fields();
    if (ignoresPointer()
        || (fields.action == ViewerPerspectiveAction::alignKorvanes && fields.placingGuide)) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const std::optional<int> nearest =
        nearestEditPoint(m_state.editPoints(), imageRect(), position);
    m_state.setActiveIndex(nearest);
    // Without a point nearby the dragging flag stays off, and dragTo() then ignores the moves that
    // follow.
    if (nearest) {
        m_state.setDragging(true);
    }
}

void PerspectiveEditorCanvas::dragTo(const QPointF &position)
{
    const PerspectiveEditorFields &fields = m_state.fields();
    if (!fields.dragging || !fields.activeIndex || fields.showingPreview) {
        return;
    }
    // Clamping keeps the point on the picture's border when the pointer is dragged beyond it.
    m_state.moveCorner(*fields.activeIndex, normalizedPointAt(position, imageRect()).clamped());
}

void PerspectiveEditorCanvas::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event); // passes the key on
}

// Returns false for keys it does not use and when no point can be moved, so that keyPressEvent()
// passes them on to the parent.
bool PerspectiveEditorCanvas::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const std::vector<NormalizedPoint> points = m_state.editPoints();
    if (!fields.activeIndex || *fields.activeIndex >= int(points.size()) || fields.isBusy()
        || fields.showingPreview) {
        return false;
    }
    double dx = 0;
    double dy = 0;
    const double step = modifiers.testFlag(Qt::ShiftModifier) ? 10 : 1; // photo pixels
    switch (key) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        return false;
    }
    // A size of zero would make the divisions below meaningless, so at least one pixel is assumed.
    const int width = std::max(1, m_state.inputs().imageWidth);
    const int height = std::max(1, m_state.inputs().imageHeight);
    const NormalizedPoint &point = points[size_t(*fields.activeIndex)];
    // A key step is a number of photo pixels, whatever the zoom: with Shift on a photo 4000 wide,
    // Right adds 10 / 4000 = 0.0025. Clamping stops the point at the border.
    const NormalizedPoint moved{ std::clamp(point.x + dx / width, 0.0, 1.0),
        std::clamp(point.y + dy / height, 0.0, 1.0) };
    m_state.moveCorner(*fields.activeIndex, moved); // handled even when the move is refused
    return true;
}

// Paints from back to front: picture, measurements, plane or guide, badge, loupe. Moving a step
// would let a lower layer hide the handles or labels.
void PerspectiveEditorCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), perspectiveLook::canvasBackground);
    const QRectF image = imageRect();
    if (image.isEmpty()) {
        return;
    }
    paintPicture(painter, image);

    const PerspectiveEditorFields &fields = m_state.fields();
    if (const std::optional<MeasurementDocument> document = previewDocument()) {
        SketchPainterOptions options;
        options.hiddenLineIds = m_state.inputs().hiddenLineIds;
        options.showMeasurementUnits = m_state.inputs().showMeasurementUnits;
        TarnelIconCatalogController *catalog = m_icons->controller();
        options.iconPictures = catalog ? catalog->pictures() : nullptr;
        SketchDocumentPainter(image, *document, options).paint(painter);
    }
    if (fields.action == ViewerPerspectiveAction::correctPhoto) {
        PerspectivePlanePainter(
            image, m_state.correction(), fields.activeIndex, fields.showingPreview, fields.showGrid)
            .paint(painter);
    } else {
        PerspectiveEdgeGuidePainter(image, fields.guide,
            fields.confirmedGuide(fields.axis) != nullptr, fields.pendingGuidePoint,
            fields.activeIndex)
            .paint(painter);
    }
    paintBadge(painter);
    if (showsLoupe()) {
        paintLoupe(painter);
    }
}

void PerspectiveEditorCanvas::paintPicture(QPainter &painter, const QRectF &imageRect)
{
    if (m_picture.isNull()) {
        return;
    }
    // The scaled picture is kept for its size, so a move of a corner only blits it.
    const QSize target = imageRect.size().toSize() * devicePixelRatio();
    // The size is compared in device pixels, so a move to a screen with another pixel ratio
    // rebuilds the picture even if the widget keeps its size.
    if (m_scaledPicture.size() != target) {
        m_scaledPicture = QPixmap::fromImage(
            m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaledPicture.setDevicePixelRatio(devicePixelRatio());
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The source rectangle is in device pixels, as QPixmap::size() reports them, while the target
    // is in widget coordinates.
    painter.drawPixmap(
        imageRect, m_scaledPicture, QRectF(QPointF(0, 0), QSizeF(m_scaledPicture.size())));
    painter.restore();
}

void PerspectiveEditorCanvas::paintBadge(QPainter &painter) const
{
    QFont font = this->font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QString text = badgeText();
    const QFontMetricsF metrics(font);
    // Leaves 10 pixels beside the text and 5 above and below it, on both sides.
    const QRectF box(
        kBadgeOffset, QSizeF(metrics.horizontalAdvance(text) + 20, metrics.height() + 10));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeFill);
    painter.drawRoundedRect(box, 7, 7);
    painter.setFont(font);
    painter.setPen(QColor(0xF2, 0xF4, 0xF5));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

// Call only when showsLoupe() is true, since the active index is used here unchecked.
void PerspectiveEditorCanvas::paintLoupe(QPainter &painter)
{
    const PerspectiveEditorFields &fields = m_state.fields();
    const NormalizedPoint point = m_state.editPoints()[size_t(*fields.activeIndex)];
    const int side = PerspectiveLoupePainter::boxSide;
    // The loupe is painted again only when its point or its picture changes.
    const std::pair<double, double> key(point.x, point.y);
    // cacheKey() changes with the image's contents, so a replaced loupe picture is noticed even
    // when the point has not moved.
    if (m_loupe.isNull() || m_loupePoint != key
        || m_loupeImageKey != fields.loupeImage.cacheKey()) {
        m_loupe = QPixmap(QSize(side, side) * devicePixelRatio());
        m_loupe.setDevicePixelRatio(devicePixelRatio());
        m_loupe.fill(Qt::transparent);
        QPainter loupePainter(&m_loupe);
        PerspectiveLoupePainter(fields.loupeImage, point)
            .paint(loupePainter, QRectF(0, 0, side, side));
        m_loupePoint = key;
        m_loupeImageKey = fields.loupeImage.cacheKey();
    }
    painter.drawPixmap(QPointF(width() - kLoupeMargin - side, kLoupeMargin), m_loupe);
}

} // namespace korvane
