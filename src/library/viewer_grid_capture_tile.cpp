/*
 * Builds and drives one tile: photo, name and check box, with a look derived from the state the
 * grid hands in plus the tile's own hover and focus. The gesture object and keyPressEvent turn
 * input into calls on the host with the capture id; the tile does not change its own selection.
 * The answer comes back through setState, which stores it, updates the check box, starts a fade if
 * the opacity changed and calls refreshLook. Hover, focus and size changes call refreshLook
 * directly.
 */
#include "library/viewer_grid_capture_tile.h"

#include "canvas/capture_thumbnail.h"
#include "canvas/viewer_source_image.h"
#include "library/viewer_grid_element_host.h"
#include "look/lumeral_motion.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr qreal kRadius = 12;
constexpr int kNameInset = 10;
constexpr int kCheckInset = 6;
constexpr int kFadeMilliseconds = 160;
constexpr char16_t kImageGlyph = 0xe3f4; // Material "image"

// The photo with its top corners cut at the tile's radius.
class TopRoundedPhoto : public QWidget
{
public:
    explicit TopRoundedPhoto(ViewerSourceImage *image)
        : m_image(image)
    {
        m_image->setParent(this);
    }

protected:
    // The mask joins a rounded rectangle with a plain one that starts 12 px down, so the upper
    // corners are cut and the lower ones stay square. At 200 x 150 the plain part covers y 12 to
    // 150.
    void resizeEvent(QResizeEvent *) override
    {
        m_image->setGeometry(rect());
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        path.addRect(QRectF(0, kRadius, width(), height() - kRadius));
        // One outline: the two shapes overlap, and a region made from several outlines
        // leaves out what they share.
        m_image->setMask(QRegion(path.simplified().toFillPolygon().toPolygon()));
    }

private:
    ViewerSourceImage *m_image;
};

} // namespace

ViewerGridCaptureTile::ViewerGridCaptureTile(
    ViewerGridElementHost *host, const ViewerCapture &capture, QWidget *parent)
    : ViewerTarnelSurface(parent)
    , m_host(host)
    , m_id(capture.capture.id)
    , m_name(capture.capture.displayPhotoName())
    , m_gesture(this,
          { .clicked =
                  [this](Qt::KeyboardModifiers modifiers) {
                      m_host->activateCapture(m_id, modifiers);
                  },
              .dragStarted =
                  [this](QPoint pressPos, QPoint globalPos) {
                      m_host->beginPhotoDrag(m_id, pressPos, globalPos);
                  },
              .secondaryClicked =
                  [this](QPoint windowPos) { m_host->openPhotoMenu(m_id, windowPos); } })
{
    setObjectName(QStringLiteral("viewer-project-grid-open-") + m_id);
    setRadius(kRadius);
    setPadding(QMargins(0, 0, 0, 0));
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(m_name);
    const ThemeData &theme = themeOf(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_image = new ViewerSourceImage(capture.sourcePath, ThumbnailFit::cover, kDecodeWidth);
    m_image->setErrorPainter([this](QPainter &painter, const QRectF &box) {
        paintMaterialIcon(
            painter, box, kImageGlyph, 36, themeOf(this).colorScheme.onSurfaceVariant);
    });
    auto *photo = new TopRoundedPhoto(m_image);
    column->addWidget(photo, 1);
    const TextStyle nameStyle = theme.textTheme.bodyMedium.value_or(TextStyle{});
    auto *name = new ViewerTextLabel(m_name, nameStyle.withColor(theme.colorScheme.onSurface), 1);
    auto *nameRow = new QVBoxLayout;
    nameRow->setContentsMargins(kNameInset, 0, kNameInset, kNameInset);
    nameRow->addWidget(name);
    column->addLayout(nameRow);
    // Mouse events pass through the photo and the name to the tile, where the gesture handlers
    // are. The check box is a child of the tile and not of this content, so it still gets its own
    // clicks.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setChild(content);
    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("viewer-grid-checkbox-") + m_id);
    m_check->setFocusPolicy(Qt::NoFocus); // Tab reaches the tile; Space there toggles it
    m_check->setAccessibleName(QStringLiteral("Označi sliko ") + m_name);
    m_check->hide();
    // Qt has already flipped the box when it emits clicked, so the flip is undone first.
    // setChecked does not emit clicked, so this does not call itself.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        m_check->setChecked(m_state.highlighted); // the grid decides, then sets the state
        m_host->toggleCaptureCheck(m_id);
    });
    refreshLook();
}

void ViewerGridCaptureTile::setState(const ViewerGridTileState &state)
{
    // Visibility is compared too: isVisible() stays false while a parent is hidden, so a
    // selection-mode state handed in before the tile is shown is applied again by the next call.
    if (state == m_state && m_check->isVisible() == state.selectionMode) {
        return;
    }
    // Read before m_state is overwritten; the comparison keeps a change of highlight alone from
    // restarting a running fade.
    const qreal previousOpacity = m_state.opacity;
    m_state = state;
    m_check->setVisible(state.selectionMode);
    m_check->setChecked(state.highlighted);
    m_check->setEnabled(state.enabled);
    if (previousOpacity != state.opacity) {
        applyOpacity(state.opacity);
    }
    refreshLook();
}

// Works the look out afresh from m_state, hover and focus, so callers update those first. A
// highlighted tile keeps both looks when the pointer and the focus leave.
void ViewerGridCaptureTile::refreshLook()
{
    setSelected(m_state.highlighted || m_hovered);
    setEmphasized(m_state.highlighted || hasFocus());
    setAccessibleName(
        (m_state.selectionMode ? QStringLiteral("Označi sliko ") : QStringLiteral("Odpri sliko "))
        + m_name);
    // The box is in no layout, so it is placed by hand, again after a resize: 20 px wide in a 280
    // px tile, it starts at 280 - 20 - 6 = 254.
    const QSize check = m_check->sizeHint();
    m_check->setGeometry(
        width() - check.width() - kCheckInset, kCheckInset, check.width(), check.height());
    m_check->raise();
}

void ViewerGridCaptureTile::applyOpacity(qreal opacity)
{
    // The effect renders the tile offscreen, so it lives only while the tile is faded.
    if (!m_fade) {
        // A tile without an effect is at full opacity, so the new effect starts at 1, which
        // matches what is on screen.
        m_fade = new QGraphicsOpacityEffect(this);
        m_fade->setOpacity(1);
        setGraphicsEffect(m_fade);
        m_fadeAnimation = new QPropertyAnimation(m_fade, "opacity", this);
        connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this] {
            // A fade that ends below 1 keeps the effect, since the tile has to stay dimmed.
            if (m_fade && m_fade->opacity() >= 1) {
                setGraphicsEffect(nullptr); // deletes the effect and its animation's target
                m_fade = nullptr;
            }
        });
    }
    // Stopping does not emit finished, so the cleanup above does not run for a fade that is
    // replaced. The new one starts at the opacity reached so far: broken off at 0.7, it goes on
    // from 0.7.
    m_fadeAnimation->stop();
    // No animation runs here, so the effect is dropped by hand once the tile is opaque again.
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        m_fade->setOpacity(opacity);
        if (opacity >= 1) {
            setGraphicsEffect(nullptr);
            m_fade = nullptr;
        }
        return;
    }
    m_fadeAnimation->setDuration(kFadeMilliseconds);
    m_fadeAnimation->setStartValue(m_fade->opacity());
    m_fadeAnimation->setEndValue(opacity);
    m_fadeAnimation->start();
}

void ViewerGridCaptureTile::mousePressEvent(QMouseEvent *event)
{
    if (!m_gesture.press(event)) {
        ViewerTarnelSurface::mousePressEvent(event);
    }
}

void ViewerGridCaptureTile::mouseMoveEvent(QMouseEvent *event)
{
    m_gesture.move(event);
}

void ViewerGridCaptureTile::mouseReleaseEvent(QMouseEvent *event)
{
    m_gesture.release(event);
}

void ViewerGridCaptureTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_host->activateCapture(m_id, event->modifiers());
        return;
    }
    if (event->key() == Qt::Key_Space && m_state.selectionMode) {
        m_host->toggleCaptureCheck(m_id);
        return;
    }
    ViewerTarnelSurface::keyPressEvent(event);
}

void ViewerGridCaptureTile::focusInEvent(QFocusEvent *event)
{
    ViewerTarnelSurface::focusInEvent(event);
    // Qt has already moved the focus when this event arrives, so hasFocus() gives the new value.
    refreshLook();
}

void ViewerGridCaptureTile::focusOutEvent(QFocusEvent *event)
{
    ViewerTarnelSurface::focusOutEvent(event);
    refreshLook();
}

void ViewerGridCaptureTile::enterEvent(QEnterEvent *event)
{
    ViewerTarnelSurface::enterEvent(event);
    m_hovered = true;
    refreshLook();
}

void ViewerGridCaptureTile::resizeEvent(QResizeEvent *event)
{
    ViewerTarnelSurface::resizeEvent(event);
    refreshLook();
}

void ViewerGridCaptureTile::leaveEvent(QEvent *event)
{
    ViewerTarnelSurface::leaveEvent(event);
    m_hovered = false;
    refreshLook();
}

} // namespace korvane
