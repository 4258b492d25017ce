/*
 * Stacks the photo view, its layers and the empty-state panel in one widget and keeps them in step
 * with a WorkspacePhotoAreaModel. rebuild() takes a model from the composition and hands it to
 * apply(), which stores it, feeds the child widgets and places them. The drag handlers read that
 * stored model and keep two members of their own: m_dragName for the hint's text and m_dropCapture
 * for whether a drop is taken. The back and drop callbacks may rebuild the page and replace the
 * model while they run, so they are run from copies.
 */
#include "workspace/composition/workspace_photo_area.h"

#include "base/guarded_call.h"
#include "canvas/viewer_canvas.h"
#include "look/lumeral_motion.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"
#include "shell/controls/viewer_photo_navigation.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "shell/viewer_loading_bar.h"
#include "workspace/composition/workspace_canvas_composition.h"
#include "workspace/composition/workspace_empty_state_panel.h"
#include "workspace/composition/workspace_floor_plan_drop_hint.h"
#include "workspace/composition/workspace_tonal_button.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/retired_widget.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t s_arrowBack = 0xe5c4;
constexpr int s_backInset = 16;
constexpr int s_hintTop = 12;

// The drop target's border, drawn over every layer and never taking the pointer.
class DropBorder : public QWidget
{
public:
    explicit DropBorder(const WorkspacePhotoArea *area, QWidget *parent)
        : QWidget(parent)
        , m_area(area)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The widget covers the whole area, so a background of its own would hide the photo.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal strength = m_area->dropBorderStrength();
        if (strength <= 0) {
            return;
        }
        QColor colour = themeOf(this).colorScheme.primary;
        // Scales the theme's own alpha, so half way through the fade an opaque primary is drawn at
        // 0.5.
        colour.setAlphaF(colour.alphaF() * strength);
        QPainter painter(this);
        // A pen is centred on its path. Moving the path in by 3 / 2 = 1.5 px puts the stroke at 0
        // to 3 px from the edge, so none of it is clipped.
        const qreal half = WorkspacePhotoArea::dropBorderWidth / 2.0;
        painter.setPen(QPen(colour, WorkspacePhotoArea::dropBorderWidth));
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }

private:
    const WorkspacePhotoArea *m_area;
};

// Null when no catalogue controller is found around `place`; the canvas inputs then carry a null
// cache.
TarnelIconPictureCache *iconPicturesAround(const QWidget *place)
{
    TarnelIconCatalogController *controller = TarnelIconCatalogScope::maybeOf(place);
    return controller ? controller->pictures() : nullptr;
}

} // namespace

// Keeps a pointer to the workspace's composition and uses it again in the destructor, so the
// workspace must outlive the area.
WorkspacePhotoArea::WorkspacePhotoArea(KorvaneWorkspaceController &workspace, QWidget *parent)
    : QWidget(parent)
    , m_composition(&workspace.composition())
    , m_canvas(new KorvaneViewerCanvas(this))
    , m_navigation(new ViewerPhotoNavigation(this))
    , m_preparingBar(new ViewerLoadingBar(std::nullopt, preparingHeight, u"Nalaganje"_s, this))
    , m_dropHint(new WorkspaceFloorPlanDropHint(this))
    , m_backButton(new WorkspaceTonalButton(s_arrowBack, u"Nazaj na tloris"_s, this))
    , m_emptyState(new WorkspaceEmptyStatePanel(this))
{
    setObjectName(u"workspace-photo-area"_s);
    setAcceptDrops(true);
    m_canvas->setObjectName(u"viewer-canvas"_s);
    m_preparingBar->setObjectName(u"photo-area-preparing"_s);
    m_backButton->setObjectName(u"floor-plan-navigation-back"_s);
    // A copy runs: going back rebuilds the page at once, which gives the area a new model.
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (m_model.back) {
            guardedCallCopy(logFailure, m_model.back->onBack);
        }
    });
    m_border = new DropBorder(this, this);
    m_borderAnimation = new QVariantAnimation(this);
    m_borderAnimation->setDuration(dropBorderMilliseconds);
    connect(m_borderAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_borderStrength = v.toReal();
        m_border->update();
    });
    // Swaps only the pictures in the inputs the canvas already holds, so new icons need no new
    // build of the area.
    m_iconFollower = new TarnelIconCatalogFollower(this, [this] {
        if (m_canvas->isVisible()) {
            KorvaneViewerCanvasInputs inputs = m_canvas->inputs();
            inputs.iconPictures = iconPicturesAround(this);
            m_canvas->setInputs(std::move(inputs));
        }
    });
    m_composition->setCanvas(m_canvas);
    // Until the first rebuild the area shows an empty state without buttons. This comes last
    // because apply() touches the layers, the border and its animation, which must exist by then.
    WorkspacePhotoAreaModel nothing;
    nothing.empty = WorkspaceEmptyState{};
    apply(std::move(nothing));
}

WorkspacePhotoArea::~WorkspacePhotoArea()
{
    // Another area may have registered its canvas with the same composition in the meantime; that
    // one must stay registered.
    if (m_composition->canvas() == m_canvas) {
        m_composition->setCanvas(nullptr);
    }
}

void WorkspacePhotoArea::rebuild()
{
    apply(m_composition->buildCanvas());
}

void WorkspacePhotoArea::apply(WorkspacePhotoAreaModel model)
{
    // Stored before anything else, since updateDropHint() and the drag handlers read m_model.
    m_model = std::move(model);
    const bool empty = m_model.empty.has_value();
    m_emptyState->setVisible(empty);
    m_canvas->setVisible(!empty);
    if (empty) {
        m_emptyState->setState(*m_model.empty);
        m_navigation->hide();
        m_preparingBar->hide();
        m_dropHint->hide();
        m_backButton->hide();
        if (m_floorPlanOverlay) {
            m_floorPlanOverlay->hide();
        }
        if (m_editorToolbar) {
            m_editorToolbar->hide();
        }
        // Ends a hover in progress as well: a later drop finds no capture, and the border fades
        // out.
        setDropCapture(std::nullopt);
        placeLayers();
        return;
    }
    // A copy, so that the icons and accent colour found at this widget's place do not alter the
    // stored model.
    KorvaneViewerCanvasInputs inputs = m_model.canvas;
    inputs.iconPictures = iconPicturesAround(this);
    inputs.accentColor = themeOf(this).colorScheme.primary;
    m_canvas->setInputs(std::move(inputs));

    m_navigation->setVisible(m_model.navigation.has_value());
    if (m_model.navigation) {
        m_navigation->setState(*m_model.navigation);
    }
    // The overlay is made when a model first asks for one and is then kept, only shown or hidden
    // by later builds.
    if (m_model.floorPlanOverlay) {
        ensureFloorPlanOverlay();
    }
    if (m_floorPlanOverlay) {
        m_floorPlanOverlay->setVisible(m_model.floorPlanOverlay.has_value());
        if (m_model.floorPlanOverlay) {
            m_floorPlanOverlay->setInputs(*m_model.floorPlanOverlay);
        }
    }
    m_preparingBar->setVisible(m_model.preparing);
    if (m_editorToolbar) {
        m_editorToolbar->setVisible(m_model.editorActive);
    }
    m_backButton->setVisible(m_model.back.has_value());
    m_backButton->setEnabled(m_model.back && m_model.back->enabled);
    // A hover outlives a rebuild as long as drops are still offered, so the border stays steady
    // during a drag.
    if (!m_model.drop) {
        setDropCapture(std::nullopt);
    }
    updateDropHint();
    placeLayers();
}

void WorkspacePhotoArea::setEditorToolbar(QWidget *toolbar)
{
    // Setting the same toolbar again must stop here, or it would be retired and then put back.
    if (m_editorToolbar == toolbar) {
        return;
    }
    // A toolbar press may rebuild the page and replace the toolbar inside its own click.
    retireWidget(m_editorToolbar, this);
    m_editorToolbar = toolbar;
    if (toolbar) {
        // setParent() hides the widget, so its visibility is set afterwards; shown before, it
        // could appear as a window of its own.
        toolbar->setParent(this);
        toolbar->setVisible(!m_model.empty && m_model.editorActive);
    }
    placeLayers();
}

QWidget *WorkspacePhotoArea::dropHint() const
{
    return m_dropHint;
}

void WorkspacePhotoArea::ensureFloorPlanOverlay()
{
    // The flag is separate from the pointer because makeOverlay() may return null, and it is then
    // not asked again.
    if (m_floorPlanOverlayAsked) {
        return;
    }
    m_floorPlanOverlayAsked = true;
    m_floorPlanOverlay = m_composition->floorPlans().makeOverlay(this);
}

void WorkspacePhotoArea::updateDropHint()
{
    const bool shown = !m_model.empty && m_model.showDropHint;
    m_dropHint->setVisible(shown);
    if (!shown) {
        return;
    }
    // The name of the drag over the area wins over the one the page's tree reports; with neither,
    // the hint shows the general invitation.
    std::optional<QString> dragged = m_dragName;
    if (!dragged && m_model.treeDrag) {
        dragged = m_model.treeDrag->capture.displayPhotoName();
    }
    m_dropHint->setText(floorPlanDropHintText(dragged));
    // The new text changes the plate's width, so it has to be centred again; the drag handlers do
    // not place the layers themselves.
    placeLayers();
}

void WorkspacePhotoArea::placeLayers()
{
    const QRect area = rect();
    m_emptyState->setGeometry(area);
    m_canvas->setGeometry(area);
    m_navigation->setGeometry(area);
    if (m_floorPlanOverlay) {
        m_floorPlanOverlay->setGeometry(area);
    }
    // An area 1000 px wide gives a bar of 1000 - 128 = 872 px from x = 64; at 128 px or less the
    // width is 0, not negative.
    m_preparingBar->setGeometry(
        preparingInset, 0, qMax(0, area.width() - 2 * preparingInset), preparingHeight);
    if (m_editorToolbar) {
        // As wide as its controls, compact ones where the regular do not fit, and 12 px inside
        // the photo's left and right edges at most.
        const QSize room(qMax(0, area.width() - 2 * editorToolbarInset), area.height());
        QSize size = m_editorToolbar->sizeHint();
        if (size.width() > room.width()) {
            size = m_editorToolbar->minimumSizeHint();
        }
        // Cuts even the compact size when it is too wide: an area of 400 px leaves 376, so a
        // toolbar of 390 becomes 376 and starts at x = 12.
        size = size.boundedTo(room);
        m_editorToolbar->setGeometry(
            (area.width() - size.width()) / 2, editorToolbarInset, size.width(), size.height());
    }
    const QSize hint = m_dropHint->sizeHint().boundedTo(area.size());
    m_dropHint->setGeometry(
        (area.width() - hint.width()) / 2, s_hintTop, hint.width(), hint.height());
    const QSize back = m_backButton->sizeHint();
    // Bottom left: with an area 600 px high and a button of 40, the top lies at 600 - 16 - 40 =
    // 544.
    m_backButton->setGeometry(
        s_backInset, area.height() - s_backInset - back.height(), back.width(), back.height());
    m_border->setGeometry(area);

    // Bottom to top.
    m_canvas->lower();
    m_navigation->raise(); // its arrows keep just above it
    // A child made or added later starts on top of its siblings, so the whole order is set again
    // on each pass.
    if (m_floorPlanOverlay) {
        m_floorPlanOverlay->raise();
    }
    m_preparingBar->raise();
    if (m_editorToolbar) {
        m_editorToolbar->raise();
    }
    m_dropHint->raise();
    m_backButton->raise();
    m_emptyState->raise();
    m_border->raise();
}

void WorkspacePhotoArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLayers();
}

void WorkspacePhotoArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeLayers(); // the layers' own sizes are known once they are polished
}

void WorkspacePhotoArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeOf(this).colorScheme.surfaceDim);
}

std::optional<ViewerCapture> WorkspacePhotoArea::treeDrag(const QDropEvent *event) const
{
    const std::optional<QString> dragged = projectTreeDraggedCaptureId(event->mimeData());
    // Past this check m_model.drop is set, which isAcceptable() relies on.
    if (!m_model.drop || m_model.empty || !dragged) {
        return std::nullopt;
    }
    const QString &id = *dragged;
    // Only drags of this window's tree: the page knows the capture its tree drags, and a drag
    // started by a widget of this window has it as its source. A drag from another process
    // has no source, one from another window its source there.
    const auto *source = qobject_cast<const QWidget *>(event->source());
    const bool ownTree = (m_model.treeDrag && m_model.treeDrag->capture.id == id)
        || (source && source->window() == window());
    if (!ownTree || !m_model.drop->packageCapture) {
        return std::nullopt;
    }
    // The drag carries only an id; the capture comes from the package and may still be none.
    return m_model.drop->packageCapture(id);
}

// Reads m_model.drop unchecked, so call it only after treeDrag() has returned a capture.
bool WorkspacePhotoArea::isAcceptable(const ViewerCapture &capture) const
{
    return capture.capture.kind == KorvaneCaptureKind::photo
        && capture.capture.id != m_model.drop->shownCaptureId;
}

void WorkspacePhotoArea::dragEnterEvent(QDragEnterEvent *event)
{
    const std::optional<ViewerCapture> dragged = treeDrag(event);
    if (!dragged) {
        event->ignore();
        return;
    }
    // Taken, so that the hint follows the drag until it leaves; only a photo may drop.
    event->accept();
    // Set before updateDropHint(), which reads it. A capture that may not be dropped is named too.
    m_dragName = dragged->capture.displayPhotoName();
    setDropCapture(isAcceptable(*dragged) ? dragged : std::nullopt);
    updateDropHint();
}

void WorkspacePhotoArea::dragMoveEvent(QDragMoveEvent *event)
{
    // Goes by the decision made on entry; if a rebuild has ended the hover since, further moves
    // are ignored.
    if (m_dropCapture) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void WorkspacePhotoArea::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dragName.reset();
    setDropCapture(std::nullopt);
    updateDropHint();
}

void WorkspacePhotoArea::dropEvent(QDropEvent *event)
{
    // Copied first, because setDropCapture() below clears the member. The hover state is reset
    // before the callback runs, as that may rebuild the page.
    const std::optional<ViewerCapture> dropped = m_dropCapture;
    m_dragName.reset();
    setDropCapture(std::nullopt);
    updateDropHint();
    if (!dropped || !m_model.drop) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The event's position is relative to the area, while the canvas converts from global
    // coordinates.
    const QPoint global = mapToGlobal(event->position().toPoint());
    // A drop off the photo links nothing.
    if (const auto point = m_canvas->normalizedPointFromGlobal(global)) {
        if (m_model.drop->onDrop) {
            callCopy(m_model.drop->onDrop, *point, *dropped); // the drop rebuilds the page
        }
    }
}

void WorkspacePhotoArea::setDropCapture(const std::optional<ViewerCapture> &capture)
{
    const bool was = m_dropCapture.has_value();
    m_dropCapture = capture;
    // The border moves only between none and some; exchanging one capture for another leaves it as
    // it is.
    if (was == capture.has_value()) {
        return;
    }
    const qreal target = capture ? 1 : 0;
    m_borderAnimation->stop();
    if (LumeralMotionSystem::reduceMotionOf(this)) {
        m_borderStrength = target;
        m_border->update();
        return;
    }
    // Starts from the strength drawn now, so a drag that leaves at 0.4 fades from 0.4 to 0 without
    // a jump.
    m_borderAnimation->setStartValue(m_borderStrength);
    m_borderAnimation->setEndValue(target);
    m_borderAnimation->start();
}

} // namespace korvane
