/*
 * Shows one marker's details in a modal dialog and returns the photo, and possibly the measurement
 * line, that the user taps. dialogOptions() gets the content from viewerMarkerDetails(), and
 * buildBody() lays it out as detail rows, reading groups and linked photos. Rows that can be
 * opened carry a callback into the dialog's choose(), which stores the result and accepts.
 * showViewerFloorPlanMarkerDialog() wraps this in a future for the caller.
 */
#include "floorplans/views/viewer_floor_plan_marker_dialog.h"

#include "look/dialog_future.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

// Material Icons glyphs: meeting_room, straighten, stairs, photo.
constexpr char16_t kDoorGlyph = 0xeb4f;
constexpr char16_t kRulerGlyph = 0xe41c;
constexpr char16_t kStairsGlyph = 0xf1a9;
constexpr char16_t kPhotoGlyph = 0xe410;
// Heights and widths here are in logical pixels; a row without a subtitle is 12 lower, so 36.
constexpr int kRowHeight = 48;
constexpr int kIconSide = 24;

char16_t kindGlyph(ViewerTarnelAnchorKind kind)
{
    switch (kind) {
    case ViewerTarnelAnchorKind::measure:
        return kRulerGlyph;
    case ViewerTarnelAnchorKind::stairs:
        return kStairsGlyph;
    case ViewerTarnelAnchorKind::door:
        break;
    }
    return kDoorGlyph;
}

// A dense list row: an optional leading glyph, a title over a subtitle, and a chevron when a
// tap does something.
class MarkerRow : public QWidget
{
public:
    // An empty `onTap` makes the row passive: no hand cursor, hover fill or chevron, and clicks do
    // nothing.
    MarkerRow(const QString &title, const QString &subtitle, std::optional<char16_t> leading,
        std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_title(title)
        , m_subtitle(subtitle)
        , m_leading(leading)
        , m_onTap(std::move(onTap))
    {
        setMinimumHeight(subtitle.isEmpty() ? kRowHeight - 12 : kRowHeight);
        if (m_onTap) {
            setCursor(Qt::PointingHandCursor);
        }
    }

    bool hasChevron() const { return bool(m_onTap); }

protected:
    // Text runs between the optional icon and the optional chevron. In a row 400 wide with both,
    // it spans 36 to 372 and the chevron takes 376 to 400; longer text is elided.
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &theme = themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_onTap && underMouse()) {
            painter.fillRect(rect(), theme.colorScheme.surfaceContainerHigh);
        }
        double left = 0;
        if (m_leading) {
            paintMaterialIcon(painter, QRectF(0, 0, kIconSide, height()), *m_leading, 20,
                theme.colorScheme.onSurfaceVariant);
            left = kIconSide + 12;
        }
        const double right = width() - (m_onTap ? kIconSide + 4 : 0);
        QFont titleFont = font();
        painter.setFont(titleFont);
        painter.setPen(theme.colorScheme.onSurface);
        const QFontMetrics titleMetrics(titleFont);
        // A title on its own is centred vertically; with a subtitle it starts 6 pixels from the
        // top, to leave room beneath.
        const double titleTop = m_subtitle.isEmpty() ? (height() - titleMetrics.height()) / 2.0 : 6;
        painter.drawText(QRectF(left, titleTop, right - left, titleMetrics.height()), Qt::AlignLeft,
            titleMetrics.elidedText(m_title, Qt::ElideRight, int(right - left)));
        if (!m_subtitle.isEmpty()) {
            QFont small = font();
            // pixelSize() is -1 for a font set in points, hence the fallback of 12. Otherwise the
            // subtitle is 2 pixels smaller than the title but at least 10: 14 gives 12, and 11
            // gives 10.
            small.setPixelSize(std::max(10, font().pixelSize() > 0 ? font().pixelSize() - 2 : 12));
            painter.setFont(small);
            painter.setPen(theme.colorScheme.onSurfaceVariant);
            const QFontMetrics metrics(small);
            painter.drawText(
                QRectF(left, titleTop + titleMetrics.height() + 2, right - left, metrics.height()),
                Qt::AlignLeft, metrics.elidedText(m_subtitle, Qt::ElideRight, int(right - left)));
        }
        if (m_onTap) {
            paintMaterialIcon(painter, QRectF(right + 4, 0, kIconSide, height()),
                materialIcons::chevronRight, 20, theme.colorScheme.onSurfaceVariant);
        }
    }
    // Acts on release, and only inside the row, so the user can still back out of a press by
    // dragging away.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_onTap && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }
    // The hover fill depends on underMouse(), so entering and leaving must repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_title;
    QString m_subtitle;
    std::optional<char16_t> m_leading;
    std::function<void()> m_onTap;
};

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(0, 12, 0, 4);
    return label;
}

// Runs while the dialog's base class is still waiting for its options, so `dialog` may only be
// stored in the callbacks here. Calling one of its methods at this point would use an object that
// is not yet constructed.
QWidget *buildBody(const ViewerMarkerDetails &details, const QList<ViewerCapture> &photos,
    ViewerFloorPlanMarkerDialog *dialog)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const ViewerMarkerDetailRow &row : details.rows) {
        column->addWidget(new MarkerRow(row.label, row.value, std::nullopt, {}, body));
    }
    for (const ViewerMarkerReadingGroup &group : details.groups) {
        column->addWidget(heading(group.title, body));
        auto *policy = new QLabel(group.policyLabel, body);
        policy->setObjectName(u"viewer-floor-plan-reading-policy"_s);
        column->addWidget(policy);
        for (const ViewerMarkerReadingRow &reading : group.rows) {
            // Stays empty for a reading that has nothing to open, which makes its row passive.
            std::function<void()> onTap;
            if (reading.opens) {
                // The target is copied into the callback because `details` is a local of
                // dialogOptions() and is gone by the time of a tap.
                onTap = [dialog, opens = *reading.opens] { dialog->choose(opens); };
            }
            auto *row = new MarkerRow(reading.title, reading.subtitle, std::nullopt, onTap, body);
            row->setObjectName(u"viewer-floor-plan-reading-"_s + reading.id);
            column->addWidget(row);
        }
    }
    column->addWidget(heading(u"Povezane fotografije"_s, body));
    // The heading is always shown, so a marker without photos gets a sentence in place of an empty
    // section.
    if (photos.isEmpty()) {
        column->addWidget(new QLabel(u"Oznaka še nima povezane fotografije."_s, body));
    }
    for (const ViewerCapture &photo : photos) {
        const QString id = photo.capture.id;
        auto *row = new MarkerRow(
            photo.capture.displayPhotoName(), QString(), kPhotoGlyph,
            [dialog, id] {
                // A photo row names no line, which tells the caller to open the photo itself.
                dialog->choose(ViewerMarkerDialogResult{ id, std::nullopt });
            },
            body);
        row->setObjectName(u"viewer-measurement-photo-"_s + id);
        column->addWidget(row);
    }
    return body;
}

ViewerModalDialog::Options dialogOptions(const Json &markerJson, const ViewerTarnelDoor &door,
    const QList<ViewerCapture> &photos, ViewerFloorPlanMarkerDialog *dialog)
{
    // Worked out once, since the title, the icon and the body all come from the same details.
    const ViewerMarkerDetails details = viewerMarkerDetails(markerJson, door, photos);
    ViewerModalDialog::Options options;
    options.title = details.title;
    options.icon = kindGlyph(details.kind);
    options.maxWidth = ViewerFloorPlanMarkerDialog::kMaximumWidth;
    options.scrollable = true;
    options.body = buildBody(details, photos, dialog);
    return options;
}

} // namespace

// `this` is passed on before the base class exists; that works because the helpers only keep the
// pointer for later taps.
ViewerFloorPlanMarkerDialog::ViewerFloorPlanMarkerDialog(const Json &markerJson,
    const ViewerTarnelDoor &door, const QList<ViewerCapture> &photos, QWidget *parent)
    : ViewerModalDialog(dialogOptions(markerJson, door, photos, this), parent)
{
    setObjectName(u"viewer-floor-plan-marker-dialog"_s);
}

// Stores the result before accept(), so that it is in place when the dialog finishes.
void ViewerFloorPlanMarkerDialog::choose(const ViewerMarkerDialogResult &result)
{
    m_result = result;
    accept();
}

QFuture<std::optional<ViewerMarkerDialogResult>> showViewerFloorPlanMarkerDialog(QWidget *parent,
    const Json &markerJson, const ViewerTarnelDoor &door, const QList<ViewerCapture> &photos)
{
    return openDialogForResult<ViewerMarkerDialogResult>(
        new ViewerFloorPlanMarkerDialog(markerJson, door, photos, parent),
        [](const ViewerFloorPlanMarkerDialog &dialog) { return dialog.result(); });
}

} // namespace korvane
