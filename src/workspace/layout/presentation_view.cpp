/*
 * Lays a title box and a toolbar over a photo that fills the whole view. The constructor builds
 * the overlays once, without a layout for the view itself; apply() then brings in the photo and
 * the title, and placeOverlays() computes the geometry by hand after each apply() and each resize.
 * The buttons call the page's actions directly, so `actions` has to outlive the view.
 */
#include "workspace/layout/presentation_view.h"

#include "look/material_icons.h"
#include "workspace/layout/elided_text.h"
#include "workspace/layout/part_slot.h"
#include "workspace/layout/top_bar_buttons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace korvane {

namespace {

// The view's own colours: it does not follow the app's theme.
const QColor kBackground(0xFF12181C);
const QColor kTitleBox(0xFF202930);
const QColor kLightText(0xFFF8F5EF);
const QColor kToolbar(0xFF182128);
const QColor kButton(0xFF2A333B);
const QColor kButtonHover(0xFF6057F5);
const QColor kButtonPressed(0xFF4941C2);
const QColor kDivider(0xFF4B555E);

constexpr int kTitleLeft = 18;
constexpr int kTitleTop = 20;
// The toolbar is 250 wide (five buttons of 42, a divider of 1, five gaps of 5, margins of 14), so
// it starts 266 from the right edge. The title box ends at least 312 from that edge, which keeps
// 46 between them. A wider toolbar needs a larger value here.
constexpr int kTitleRoomBeside = 330; // the title box is at most the window width minus this
constexpr int kToolbarInset = 16;

// A rounded box in one colour.
class RoundedBox : public QWidget
{
public:
    RoundedBox(QColor color, qreal radius)
        : m_color(color)
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }

private:
    QColor m_color;
    qreal m_radius;
};

// Builds a button without a parent; the toolbar's layout adopts it. The glyph is text in the icon
// font, so the tooltip doubles as the accessible name.
QToolButton *actionButton(char16_t glyph, const QString &tooltip, const char *key)
{
    auto *button = new QToolButton;
    button->setObjectName(QString::fromLatin1(key));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(42, 42);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(materialIconFont(21));
    button->setText(QString(QChar(glyph)));
    // QColor::name() gives the "#rrggbb" form that style sheets read: kButton becomes "#2a333b".
    button->setStyleSheet(
        QStringLiteral(
            "QToolButton { border: none; border-radius: 11px; color: %1; background: %2; }"
            "QToolButton:hover { background: %3; }"
            "QToolButton:pressed { background: %4; }")
            .arg(kLightText.name(), kButton.name(), kButtonHover.name(), kButtonPressed.name()));
    return button;
}

} // namespace

PresentationView::PresentationView(WorkspaceLayoutActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("viewer-presentation"));
    m_photoSlot = new PartSlot(this);

    m_titleBox = new RoundedBox(kTitleBox, 12);
    m_titleBox->setParent(this);
    m_titleBox->setObjectName(QStringLiteral("viewer-presentation-title"));
    auto *titleRow = new QHBoxLayout(m_titleBox);
    titleRow->setContentsMargins(14, 12, 14, 12);
    m_title = new ElidedText;
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(16);
    m_title->setFont(font);
    m_title->setColor(kLightText);
    titleRow->addWidget(m_title);

    m_toolbar = new RoundedBox(kToolbar, 17);
    m_toolbar->setParent(this);
    m_toolbar->setObjectName(QStringLiteral("viewer-presentation-toolbar"));
    auto *shadow = new QGraphicsDropShadowEffect(m_toolbar);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 110));
    m_toolbar->setGraphicsEffect(shadow);
    auto *tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(7, 7, 7, 7);
    tools->setSpacing(5);
    // The order here is the order on the toolbar. Zooming out uses the inverse of the zoom-in
    // step, so one press of each cancels out unless a zoom limit intervenes.
    const struct
    {
        char16_t glyph;
        const char *tooltip;
        const char *key;
        std::function<void()> action;
    } entries[] = {
        { 0xe900, "Oddalji", "viewer-presentation-zoom-out",
            [this] { m_actions.zoomBy(1 / topBarZoomStep); } },
        { 0xe8ff, "Približaj", "viewer-presentation-zoom-in",
            [this] { m_actions.zoomBy(topBarZoomStep); } },
        { 0xe3c2, "Prilagodi pogledu", "viewer-presentation-fit", [this] { m_actions.fit(); } },
        { 0xe41a, "Zavrti pogled za 90°", "viewer-presentation-rotate",
            [this] { m_actions.rotateClockwise(); } },
        { 0xe5d1, "Zapri predstavitev (F11 ali Escape)", "viewer-presentation-exit",
            [this] { m_actions.setPresentationMode(false); } },
    };
    for (const auto &entry : entries) {
        // Four buttons are in place when the fifth, which leaves the presentation, comes up, so
        // the divider sets it apart. Inserting an entry before it means changing this number.
        if (m_buttons.size() == 4) {
            auto *divider = new RoundedBox(kDivider, 0);
            divider->setFixedSize(1, 24);
            tools->addWidget(divider, 0, Qt::AlignVCenter);
        }
        QToolButton *button =
            actionButton(entry.glyph, QString::fromUtf8(entry.tooltip), entry.key);
        connect(button, &QToolButton::clicked, this, entry.action);
        tools->addWidget(button);
        m_buttons.append(button);
    }
}

QString PresentationView::titleFor(const WorkspaceLayoutFacts &facts)
{
    if (facts.selectedCapture) {
        const QString name = facts.selectedCapture->capture.displayPhotoName();
        if (!name.isEmpty()) {
            return name;
        }
    }
    // Also reached when a capture is selected but has no display name.
    if (facts.package && !facts.package->project.name.isEmpty()) {
        return facts.package->project.name;
    }
    return QStringLiteral("Predstavitev");
}

void PresentationView::apply(const WorkspaceLayoutFacts &facts, QWidget *photo)
{
    // Without a photo the slot keeps the one it has. PartSlot also takes the photo back here after
    // the workspace has shown it.
    if (photo) {
        m_photoSlot->place(photo);
    }
    m_title->setText(titleFor(facts));
    // A new title changes the box's natural width without any resize event, so the overlays are
    // placed again here.
    placeOverlays();
}

void PresentationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
}

void PresentationView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void PresentationView::placeOverlays()
{
    m_photoSlot->setGeometry(rect());
    m_titleBox->setVisible(width() >= titleBoxMinimumWindow);
    // Below a width of 330 the difference would be negative, so it stops at 0.
    const int maxWidth = std::max(0, width() - kTitleRoomBeside);
    const QMargins inner = m_titleBox->layout()->contentsMargins();
    const int natural = m_title->sizeHint().width() + inner.left() + inner.right();
    const int height = m_title->sizeHint().height() + inner.top() + inner.bottom();
    // The box hugs a short title and is capped for a long one: in a window 800 wide a natural
    // width of 600 becomes 470, and ElidedText cuts the text to fit.
    m_titleBox->setGeometry(kTitleLeft, kTitleTop, std::min(natural, maxWidth), height);
    const QSize bar = m_toolbar->sizeHint();
    m_toolbar->setGeometry(
        width() - kToolbarInset - bar.width(), kToolbarInset, bar.width(), bar.height());
    // The overlays are siblings of the photo slot, so they have to be above it in the stacking
    // order to be seen and clicked.
    m_titleBox->raise();
    m_toolbar->raise();
}

} // namespace korvane
