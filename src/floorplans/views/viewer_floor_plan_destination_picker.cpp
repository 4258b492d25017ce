/*
 * Lets the user move a photo to a marker on one of several candidate plans. The constructor picks
 * the starting plan, builds the dialog body and calls showPlan(), which creates the plan view.
 * Choosing another plan goes through choosePlan(), which replaces that view. A tap on a target
 * stores the destination and accepts the dialog, while the cancel button rejects it and leaves the
 * destination empty. The plan id held in the dialog is what ties the dropdown, the view and the
 * per-plan lookups together.
 */
#include "floorplans/views/viewer_floor_plan_destination_picker.h"

#include "floorplans/views/viewer_interactive_floor_plan.h"
#include "look/dialog_future.h"
#include "look/viewer_dropdown_button_form_field.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// The body takes this share of the window's height.
constexpr double kBodyHeightShare = 0.6;
constexpr qreal kMaximumWidth = 1000;
constexpr qreal kMaximumHeight = 850;

// The body and the cancel button are handed over as they are; the constructor later fills the one
// and connects the other through options(). With scrolling off, the wheel stays free for the zoom
// that the subtitle describes.
ViewerModalDialog::Options pickerOptions(const ViewerCapture &photo, QWidget *body, QWidget *cancel)
{
    ViewerModalDialog::Options options;
    options.title = u"Premakni na drugo meritev"_s;
    options.subtitle = photo.capture.displayPhotoName()
        + u"\nKlikni ikono ciljne meritve na tlorisu. Kolešček poveča ali pomanjša pogled."_s;
    options.body = body;
    options.actions = { cancel };
    options.maxWidth = kMaximumWidth;
    options.maxHeight = kMaximumHeight;
    options.scrollable = false;
    return options;
}

QPushButton *cancelButton()
{
    auto *button = new QPushButton(u"Prekliči"_s);
    button->setObjectName(u"viewer-move-measurement-cancel"_s);
    return button;
}

} // namespace

QString viewerFloorPlanPickerInitialPlanId(const ViewerFloorPlanDestinationRequest &request)
{
    const KorvaneCapture &photo = request.photo.capture;
    // The recorded plan wins only while it is still among the candidates; otherwise the search
    // goes on by floor level.
    if (photo.floorPlanContext) {
        for (const ViewerCapture &plan : request.candidates) {
            if (plan.capture.id == photo.floorPlanContext->floorPlanCaptureId) {
                return plan.capture.id;
            }
        }
    }
    for (const ViewerCapture &plan : request.candidates) {
        if (plan.capture.floorLevelId == photo.floorLevelId) {
            return plan.capture.id;
        }
    }
    // An empty id stands for "no candidates"; showPlan() then builds no view.
    return request.candidates.isEmpty() ? QString() : request.candidates.front().capture.id;
}

// The order of initialisation matters: the base class reads request.photo before the request is
// moved into m_request, and the starting plan is then worked out from m_request, not from the
// moved-from parameter.
ViewerFloorPlanDestinationPicker::ViewerFloorPlanDestinationPicker(
    ViewerFloorPlanDestinationRequest request, QWidget *parent)
    : ViewerModalDialog(pickerOptions(request.photo, new QWidget, cancelButton()), parent)
    , m_request(std::move(request))
    , m_planId(viewerFloorPlanPickerInitialPlanId(m_request))
{
    setObjectName(u"viewer-move-measurement-dialog"_s);
    m_body = options().body;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    // The height is taken once from the parent's window, so a window 1000 pixels high gives a body
    // of 600, and later resizing does not change it. Without a parent the body gets no fixed
    // height.
    if (parent) {
        m_body->setFixedHeight(int(parent->window()->height() * kBodyHeightShare));
    }
    // The cast relies on pickerOptions() putting the cancel button first in the actions.
    connect(static_cast<QPushButton *>(options().actions.front()), &QPushButton::clicked, this,
        &QDialog::reject);
    // A single plan leaves nothing to choose, so the list appears from two candidates up. Its
    // values are plan ids, which choosePlan() gets back as text.
    if (m_request.candidates.size() >= 2) {
        QList<ViewerDropdownItem> items;
        for (const ViewerCapture &plan : m_request.candidates) {
            items << ViewerDropdownItem{ .value = plan.capture.id,
                .text = plan.capture.displayPhotoName() };
        }
        auto *list = new ViewerDropdownButtonFormField(
            {}, m_planId, items, [this](const QVariant &value) { choosePlan(value.toString()); },
            {}, m_body);
        list->setObjectName(u"viewer-move-measurement-plan"_s);
        column->addWidget(list);
    }
    // Comes after the list is in the column, so that the view lands below it.
    showPlan();
}

// Falls back to the first candidate when the id matches none, so the request must hold at least
// one plan; showPlan() checks this before it calls.
const ViewerCapture &ViewerFloorPlanDestinationPicker::currentPlan() const
{
    for (const ViewerCapture &plan : m_request.candidates) {
        if (plan.capture.id == m_planId) {
            return plan;
        }
    }
    return m_request.candidates.front();
}

void ViewerFloorPlanDestinationPicker::choosePlan(const QString &planId)
{
    // Choosing the plan already shown keeps the existing view, and with it the user's zoom.
    if (planId != m_planId) {
        m_planId = planId;
        showPlan();
    }
}

void ViewerFloorPlanDestinationPicker::showPlan()
{
    if (m_request.candidates.isEmpty()) {
        return;
    }
    // A copy, because the tap handler below captures the plan by value and returns it as part of
    // the destination.
    const ViewerCapture plan = currentPlan();
    const QString id = plan.capture.id;
    ViewerInteractiveFloorPlanInputs in;
    in.floorPlan = plan;
    // Plans without an entry in these maps leave the view's input at its default.
    if (const auto photos = m_request.photoCaptureIdsByPlanId.constFind(id);
        photos != m_request.photoCaptureIdsByPlanId.cend()) {
        in.photoCaptureIdsByMarkerId = *photos;
    }
    if (const auto layers = m_request.visibleLayerIdsByCaptureId.constFind(id);
        layers != m_request.visibleLayerIdsByCaptureId.cend()) {
        in.visibleLayerIds = *layers;
    }
    in.measuredMarkerIds = m_request.measuredMarkerIdsByPlanId.value(id);
    in.acceptingTargetsOnly = true;
    in.onTargetTap = [this, plan](const ViewerFloorPlanTarget &target) {
        // Stored before accept(), so the destination is already set when the dialog finishes.
        m_destination = ViewerFloorPlanDestination{ plan, target };
        accept();
    };
    // Keyed by the plan, so another plan starts from a fresh zoom.
    delete m_view;
    m_view = new ViewerInteractiveFloorPlan(std::move(in), m_body);
    m_view->setObjectName(u"viewer-move-measurement-canvas-"_s + id);
    // The stretch gives the view the height that the dropdown leaves. The previous view left the
    // layout when it was deleted, so there is one view at a time.
    static_cast<QVBoxLayout *>(m_body->layout())->addWidget(m_view, 1);
}

QFuture<std::optional<ViewerFloorPlanDestination>> showViewerFloorPlanDestinationPicker(
    QWidget *parent, ViewerFloorPlanDestinationRequest request)
{
    return openDialogForResult<ViewerFloorPlanDestination>(
        new ViewerFloorPlanDestinationPicker(std::move(request), parent),
        [](const ViewerFloorPlanDestinationPicker &dialog) { return dialog.destination(); });
}

} // namespace korvane
