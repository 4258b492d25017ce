/*
 * Runs a floating card, docked in a corner of the view it covers, that shows a small floor plan
 * with its labels. setInputs() and choosePlan() settle which context is shown, rebuild() makes or
 * updates the child widgets for it, and relayout() positions them and sets this widget's mask. The
 * header and the resize handle turn pointer moves into offsets for the overlay, which lays out
 * again at each step and reports the preferences through save() when the gesture ends.
 * m_preferences is the working state of the card and can run ahead of the copy in m_inputs during
 * and after a gesture.
 */
#include "floorplans/views/viewer_floor_plan_overlay.h"

#include "floorplans/views/viewer_floor_plan_icon_button.h"
#include "floorplans/views/viewer_interactive_floor_plan.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_theme_scope.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Material Icons glyphs: map, open_in_new, open_with, expand_more, expand_less, drag handle.
constexpr char16_t kMapGlyph = 0xe55b;
constexpr char16_t kOpenGlyph = 0xe89e;
constexpr char16_t kCornerGlyph = 0xe89f;
constexpr char16_t kExpandGlyph = 0xe5cf;
constexpr char16_t kCollapseGlyph = 0xe5ce;
constexpr int kHeaderButtonSide = 28;
constexpr int kPadding = 8;
constexpr int kSelectorHeight = 40;
constexpr int kLabelHeight = 18;
constexpr int kResizeSide = 16;
constexpr double kCardRadius = 12;

struct CornerEntry
{
    ViewerFloorPlanCorner corner;
    QString text;
};

// The order here is the order of the rows in the corner menu. The enum value travels through the
// menu as an int and is turned back into a corner when a row is picked.
QList<CornerEntry> cornerEntries()
{
    return { { ViewerFloorPlanCorner::topLeft, u"Zgoraj levo"_s },
        { ViewerFloorPlanCorner::topRight, u"Zgoraj desno"_s },
        { ViewerFloorPlanCorner::bottomLeft, u"Spodaj levo"_s },
        { ViewerFloorPlanCorner::bottomRight, u"Spodaj desno"_s } };
}

// A theme without a bodySmall style gives a default TextStyle, so callers need no check of their
// own.
TextStyle smallText(const QWidget *place)
{
    return themeOf(place).textTheme.bodySmall.value_or(TextStyle{});
}

} // namespace

// The card's surface: rounded, on the surface colour, with a fine border.
class ViewerFloorPlanOverlay::Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &colors = themeOf(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(colors.surface);
        // The half-pixel inset keeps the 1 px border inside the widget. On a card 200 wide the
        // outline runs from 0.5 to 199.5, so the pen covers 0 to 1 and 199 to 200; without the
        // inset half of the line would be cut off at the edges.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    }
};

// The header, the handle that moves the card to another corner.
class ViewerFloorPlanOverlay::Header : public QWidget
{
public:
    explicit Header(ViewerFloorPlanOverlay *overlay, QWidget *parent)
        : QWidget(parent)
        , m_overlay(overlay)
    {
        setObjectName(u"viewer-floor-plan-context-drag"_s);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // Global positions are needed because the header moves along with the card during the
            // drag, which would shift positions measured in the header itself.
            m_last = event->globalPosition();
            setCursor(Qt::ClosedHandCursor);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // m_last is set only by a left press, so moves with another button held do nothing. Each
        // step passes on just the distance since the one before: a pointer going from 100 to 110
        // to 125 sends 10 and then 15, which the overlay adds up to 25.
        if (m_last) {
            m_overlay->moveHeaderBy(event->globalPosition() - *m_last);
            m_last = event->globalPosition();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_last) {
            m_last.reset();
            setCursor(Qt::OpenHandCursor);
            m_overlay->finishHeaderDrag();
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && m_last) {
            // Clearing m_last ends the gesture here: the moves and the release that still follow
            // find no drag, so no new corner is saved.
            m_last.reset();
            m_overlay->cancelHeaderDrag();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The header is a descendant of the overlay and is deleted with it, so this pointer needs no
    // guard.
    ViewerFloorPlanOverlay *m_overlay;
    // The global position of the last handled press or move; empty while no drag runs.
    std::optional<QPointF> m_last;
};

// The handle in the card's inner corner that resizes it.
class ViewerFloorPlanOverlay::ResizeHandle : public QWidget
{
public:
    explicit ResizeHandle(ViewerFloorPlanOverlay *overlay, QWidget *parent)
        : QWidget(parent)
        , m_overlay(overlay)
    {
        setObjectName(u"viewer-floor-plan-context-resize"_s);
        setFixedSize(kResizeSide, kResizeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = themeOf(this).colorScheme.onSurfaceVariant;
        color.setAlphaF(0.7);
        painter.setPen(QPen(color, 1.5));
        // Two short diagonal strokes, as a grip.
        painter.drawLine(QPointF(4, 12), QPointF(12, 4));
        painter.drawLine(QPointF(8, 12), QPointF(12, 8));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_last = event->globalPosition();
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_last) {
            // Passed on step by step, as in the header. The handle changes place as the card
            // grows, so here too only global positions give the true distance.
            m_overlay->resizeBy(event->globalPosition() - *m_last);
            m_last = event->globalPosition();
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_last) {
            m_last.reset();
            m_overlay->finishResize();
        }
    }

private:
    ViewerFloorPlanOverlay *m_overlay;
    // The global position of the last handled press or move; empty while no resize runs.
    std::optional<QPointF> m_last;
};

ViewerFloorPlanOverlay::ViewerFloorPlanOverlay(QWidget *parent)
    : QWidget(parent)
{
    m_card = new Card(this);
    m_card->setObjectName(u"viewer-floor-plan-context"_s);
    m_header = new Header(this, m_card);
    auto *icon = new QLabel(m_header);
    icon->setObjectName(u"viewer-floor-plan-context-icon"_s);
    icon->setFont(materialIconFont(18));
    icon->setText(QString(QChar(kMapGlyph)));
    icon->setGeometry(kPadding, 0, 22, int(kFloorPlanCardHeaderHeight));
    m_title = new QLabel(u"Tloris"_s, m_header);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_open = new ViewerFloorPlanIconButton(kOpenGlyph, u"Odpri tloris"_s,
        u"viewer-floor-plan-context-open"_s, kHeaderButtonSide, m_header);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // The context is looked up at the time of the click, so the button opens the plan that is
        // shown then and not the one shown when the connection was made.
        if (const auto context = shownContext(); context && m_inputs.onOpen) {
            m_inputs.onOpen(*context);
        }
    });
    m_cornerMenu = new ViewerPopupMenuButton(
        [] {
            QList<ViewerMenuEntry> entries;
            for (const CornerEntry &entry : cornerEntries()) {
                entries << ViewerMenuEntry{ .value = int(entry.corner), .text = entry.text };
            }
            return entries;
        },
        m_header);
    m_cornerMenu->setObjectName(u"viewer-floor-plan-context-corner"_s);
    m_cornerMenu->setMenuTooltip(u"Položaj tlorisa"_s);
    m_cornerMenu->setIcon(kCornerGlyph);
    connect(m_cornerMenu, &ViewerPopupMenuButton::selected, this, [this](const QVariant &value) {
        save(m_preferences.copyWith({ .corner = ViewerFloorPlanCorner(value.toInt()) }));
    });
    m_collapse = new ViewerFloorPlanIconButton(kCollapseGlyph, u"Zmanjšaj tloris"_s,
        u"viewer-floor-plan-context-collapse"_s, kHeaderButtonSide, m_header);
    // The button's own glyph and tooltip are not touched here; save() lays out again, and that
    // sets both from the new state.
    connect(m_collapse, &QAbstractButton::clicked, this,
        [this] { save(m_preferences.copyWith({ .collapsed = !m_preferences.collapsed })); });
    m_connection = new QLabel(m_card);
    m_connection->setObjectName(u"viewer-floor-plan-context-label"_s);
    m_measurement = new QLabel(m_card);
    m_measurement->setObjectName(u"viewer-floor-plan-context-measurement"_s);
    for (QLabel *label : { m_connection, m_measurement }) {
        label->setFont(smallText(this).font());
    }
    // Created before any plan view or selector, which makes it lie below them among the card's
    // children; relayout() raises it for that reason.
    m_resize = new ResizeHandle(this, m_card);
}

// The child widgets need no deletion here, because Qt deletes children with their parent and each
// of them descends from this widget.
ViewerFloorPlanOverlay::~ViewerFloorPlanOverlay() = default;

QWidget *ViewerFloorPlanOverlay::card() const
{
    return m_card;
}

// Laying out at once tells a new listener the current region, so it need not wait for the next
// change.
void ViewerFloorPlanOverlay::setCoveredRegionListener(std::function<void(const QRegion &)> listener)
{
    m_coveredListener = std::move(listener);
    relayout();
}

void ViewerFloorPlanOverlay::setInputs(ViewerFloorPlanOverlayInputs inputs)
{
    // A choice made in the plan list belongs to one photo. It survives new inputs for the same
    // photo and is dropped with the next photo, which starts from its first context.
    if (inputs.photoId != m_inputs.photoId) {
        m_chosenPlanId.reset();
    }
    // Compared with the previous inputs and not with m_preferences. A holder that passes the same
    // preferences again, say while a resize is under way, does not undo the local change; only a
    // different value from outside replaces it.
    if (inputs.preferences != m_inputs.preferences) {
        m_preferences = inputs.preferences;
    }
    m_inputs = std::move(inputs);
    rebuild();
}

// A chosen plan that is not among the contexts falls back to the first one. The choice itself
// stays stored, so the plan is shown again if it comes back while the photo is the same. Without
// contexts there is no result, and the card stays hidden.
std::optional<ViewerFloorPlanContext> ViewerFloorPlanOverlay::shownContext() const
{
    if (m_inputs.contexts.isEmpty()) {
        return std::nullopt;
    }
    for (const ViewerFloorPlanContext &context : m_inputs.contexts) {
        if (m_chosenPlanId && context.floorPlan.capture.id == *m_chosenPlanId) {
            return context;
        }
    }
    return m_inputs.contexts.front();
}

void ViewerFloorPlanOverlay::choosePlan(const QString &planId)
{
    m_chosenPlanId = planId;
    rebuild();
}

// Worked out anew at each call from the view's size, the preferences and the drag offset. Nothing
// is cached, so a change to one of these shows once relayout() runs.
ViewerFloorPlanCardPlacement ViewerFloorPlanOverlay::placement() const
{
    return placeViewerFloorPlanCard(
        QSizeF(size()), m_preferences, m_inputs.topInset, m_dragOffset, m_inputs.arrows);
}

void ViewerFloorPlanOverlay::rebuild()
{
    const std::optional<ViewerFloorPlanContext> context = shownContext();
    delete m_selector;
    m_selector = nullptr;
    // With a single context there is nothing to choose, so the list appears from two on.
    if (context && m_inputs.contexts.size() >= 2) {
        QList<ViewerDropdownItem> items;
        for (const ViewerFloorPlanContext &candidate : m_inputs.contexts) {
            items << ViewerDropdownItem{ .value = candidate.floorPlan.capture.id,
                .text = candidate.floorPlan.capture.displayPhotoName() };
        }
        m_selector = new ViewerDropdownButtonFormField(
            {}, context->floorPlan.capture.id, items,
            [this](const QVariant &value) { choosePlan(value.toString()); }, {}, m_card);
        m_selector->setObjectName(u"viewer-floor-plan-context-selector"_s);
    }
    if (context) {
        updatePlanView(*context);
        m_connection->setText(context->connectionLabel());
    } else {
        // The plan view goes with the last context, so the next context starts with a new view.
        delete m_plan;
        m_plan = nullptr;
    }
    m_measurement->setText(m_inputs.selectedMeasurement
            ? u"Izbrana meritev · "_s + *m_inputs.selectedMeasurement
            : QString());
    relayout();
}

// Fills the inputs of the plan view for one context, then hands them to the present view or to a
// new one. The callbacks are copied together with the context, so they stay whole when m_inputs is
// replaced later.
void ViewerFloorPlanOverlay::updatePlanView(const ViewerFloorPlanContext &context)
{
    const QString planId = context.floorPlan.capture.id;
    ViewerInteractiveFloorPlanInputs in;
    in.floorPlan = context.floorPlan;
    in.anchors = context.anchors;
    // Only a plan with an entry sets the field. An entry that is present but empty is passed on as
    // such, which is not the same as having none.
    if (const auto photos = m_inputs.photoCaptureIdsByPlanId.constFind(planId);
        photos != m_inputs.photoCaptureIdsByPlanId.cend()) {
        in.photoCaptureIdsByMarkerId = *photos;
    }
    if (const auto layers = m_inputs.visibleLayerIdsByCaptureId.constFind(planId);
        layers != m_inputs.visibleLayerIdsByCaptureId.cend()) {
        in.visibleLayerIds = *layers;
    }
    in.measuredMarkerIds = m_inputs.measuredMarkerIdsByPlanId.value(planId);
    const auto onTap = m_inputs.onTargetTap;
    in.onTargetTap = [onTap, context](const ViewerFloorPlanTarget &target) {
        if (onTap) {
            onTap(context, target);
        }
    };
    // Set only when the holder takes drops, so that the plan view can tell from the empty callback
    // that there is no one to receive them.
    if (const auto onDrop = m_inputs.onDrop) {
        in.onDrop = [onDrop, context](const ViewerCapture &photo,
                        const ViewerFloorPlanTarget &target) { onDrop(photo, context, target); };
    }
    if (const auto canDrop = m_inputs.canDrop) {
        in.canDrop = [canDrop, context](const ViewerCapture &photo,
                         const ViewerFloorPlanTarget &target) -> std::optional<bool> {
            return canDrop(photo, context, target);
        };
    }
    in.draggedCapture = m_inputs.draggedCapture;
    // Keyed by the plan, so another plan starts from a fresh zoom.
    if (m_plan && m_plan->inputs().floorPlan.capture.id == planId) {
        // The existing view is kept and only given new inputs, so a change of selection or
        // measurement does not cost the user the present zoom.
        m_plan->setInputs(std::move(in));
        return;
    }
    delete m_plan;
    m_plan = new ViewerInteractiveFloorPlan(std::move(in), m_card);
    m_plan->setObjectName(u"viewer-floor-plan-mini-"_s + planId);
    // Qt leaves a child hidden when it is added to a parent that is already visible. The
    // relayout() that follows in rebuild() hides it again in the compact form.
    m_plan->show();
}

// Places the card and its parts from the present state. It must run after each change to the size,
// inputs, preferences or drag offset, since the mask, the listener's region and the card's
// geometry are kept in step only here.
void ViewerFloorPlanOverlay::relayout()
{
    const ViewerFloorPlanCardPlacement place = placement();
    const bool shown = place.shown && !m_inputs.contexts.isEmpty();
    m_card->setVisible(shown);
    // An empty mask would mean none; a hidden card covers no more than one corner pixel.
    const QRect cardRect = shown ? place.rect.toAlignedRect() : QRect(0, 0, 1, 1);
    // The mask has to follow the card at each step; left at the old place, it would clip the moved
    // card and take clicks where the card no longer is.
    setMask(QRegion(cardRect));
    // The listener is told for a hidden card too, so that the holder gives up the area covered
    // before.
    if (m_coveredListener) {
        m_coveredListener(QRegion(cardRect));
    }
    if (!shown) {
        return;
    }
    m_card->setGeometry(cardRect);
    const int w = cardRect.width();
    const int h = cardRect.height();
    const int headerHeight = int(kFloorPlanCardHeaderHeight);
    m_header->setGeometry(0, 0, w, headerHeight);
    // The compact form leaves only the header with its icon, title and collapse button.
    const bool full = !place.compact;
    m_open->setVisible(full);
    m_cornerMenu->setVisible(full);
    m_collapse->setGlyph(m_preferences.collapsed ? kExpandGlyph : kCollapseGlyph);
    m_collapse->setToolTip(m_preferences.collapsed ? u"Pokaži tloris"_s : u"Zmanjšaj tloris"_s);
    const int buttonTop = (headerHeight - kHeaderButtonSide) / 2;
    // The buttons are set from the right edge inwards. In a full card 300 wide the collapse button
    // starts at 268, the corner menu at 240 and the open button at 212, which leaves the title 178
    // px from x = 34. In the compact form the title runs on to 268.
    int right = w - kPadding / 2 - kHeaderButtonSide;
    m_collapse->move(right, buttonTop);
    if (full) {
        right -= kHeaderButtonSide;
        m_cornerMenu->setGeometry(right, buttonTop, kHeaderButtonSide, kHeaderButtonSide);
        right -= kHeaderButtonSide;
        m_open->move(right, buttonTop);
    }
    m_title->setGeometry(kPadding + 26, 0, std::max(0, right - kPadding - 26), headerHeight);
    for (QWidget *part :
        std::initializer_list<QWidget *>{ m_connection, m_measurement, m_resize }) {
        part->setVisible(full);
    }
    if (m_selector) {
        m_selector->setVisible(full);
    }
    if (m_plan) {
        m_plan->setVisible(full);
    }
    if (!full) {
        return;
    }
    // From here `top` moves down past each part. With 200 px below the header, no selector and one
    // label line, the labels take 26 and the gap 4, so the plan gets 170. On a very low card the
    // plan shrinks to zero height and not below.
    int top = headerHeight;
    if (m_selector) {
        const int selectorHeight = std::max(kSelectorHeight, m_selector->sizeHint().height());
        m_selector->setGeometry(kPadding, top, w - 2 * kPadding, selectorHeight);
        top += selectorHeight + kPadding / 2;
    }
    const int labelLines = m_inputs.selectedMeasurement ? 2 : 1;
    const int labelsHeight = labelLines * kLabelHeight + kPadding;
    const int planHeight = std::max(0, h - top - labelsHeight - kPadding / 2);
    const QRect planRect(kPadding, top, w - 2 * kPadding, planHeight);
    if (m_plan) {
        m_plan->setGeometry(planRect);
    }
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    int labelTop = planRect.bottom() + 1 + kPadding / 2;
    // The text is shortened from the full string at each layout, so a card that grows wider shows
    // again what was cut before.
    const auto placeLine = [&](QLabel *label, const QString &text) {
        label->setGeometry(kPadding, labelTop, w - 2 * kPadding, kLabelHeight);
        label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, w - 2 * kPadding));
        labelTop += kLabelHeight;
    };
    if (const auto context = shownContext()) {
        placeLine(m_connection, context->connectionLabel());
    }
    // Overrides the loop above, which showed this label along with the other parts of the full
    // form.
    m_measurement->setVisible(m_inputs.selectedMeasurement.has_value());
    if (m_inputs.selectedMeasurement) {
        placeLine(m_measurement, u"Izbrana meritev · "_s + *m_inputs.selectedMeasurement);
    }
    // The handle in the inner corner, the one facing the middle of the view.
    const bool onRight = isRightCorner(m_preferences.corner);
    const bool bottom = isBottomCorner(m_preferences.corner);
    // A card docked at the bottom right gets the handle at the plan's top left, and one docked at
    // the top left gets it at the plan's bottom right, so pulling towards the middle of the view
    // is pulling away from the docked corner.
    m_resize->move(onRight ? planRect.left() : planRect.right() + 1 - kResizeSide,
        bottom ? planRect.top() : planRect.bottom() + 1 - kResizeSide);
    // The plan view is created after the handle and would otherwise cover it and take its presses.
    m_resize->raise();
}

// The one place that reports preferences. The new state is stored and laid out first, so a
// listener that reads preferences() or placement() finds it in force.
void ViewerFloorPlanOverlay::save(const ViewerFloorPlanPreferences &preferences)
{
    m_preferences = preferences;
    relayout();
    if (m_inputs.onPreferencesChanged) {
        m_inputs.onPreferencesChanged(preferences);
    }
}

void ViewerFloorPlanOverlay::moveHeaderBy(const QPointF &delta)
{
    m_dragOffset += delta;
    relayout();
}

// Turns the free position into a corner: the docked centre plus the whole drag offset decides
// which one is nearest to the drop, and the card then docks there.
void ViewerFloorPlanOverlay::finishHeaderDrag()
{
    // The centre where the card was let go, not kept inside the view.
    const QPointF centre = placement().docked.center() + m_dragOffset;
    // Cleared before save(), whose layout would otherwise add the old offset to the new corner.
    m_dragOffset = QPointF();
    save(m_preferences.copyWith({ .corner = viewerFloorPlanCornerAt(centre, QSizeF(size())) }));
}

// The preferences were not touched during the drag, so dropping the offset is enough to bring the
// card back, and nothing is reported.
void ViewerFloorPlanOverlay::cancelHeaderDrag()
{
    m_dragOffset = QPointF();
    relayout();
}

// Changes only the local preferences. The holder hears of the new size from finishResize(), once
// for the whole drag.
void ViewerFloorPlanOverlay::resizeBy(const QPointF &delta)
{
    m_preferences = resizeViewerFloorPlanCard(m_preferences, delta);
    relayout();
}

void ViewerFloorPlanOverlay::finishResize()
{
    save(m_preferences);
}

void ViewerFloorPlanOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The docked place depends on the size of the view, so the mask and the covered region have to
    // be set again as well.
    relayout();
}

} // namespace korvane
