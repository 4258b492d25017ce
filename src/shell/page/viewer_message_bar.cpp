/*
 * Shows one message at a time in a bar laid over the bottom of the page. showMessage replaces
 * whatever is shown, starts the timer and places the bar; the timer and the close button both end
 * in hideMessage. While a message is present, an event filter on the page keeps the bar in place
 * as the page is resized. Colours, border and inset come from the snack bar theme.
 */
#include "shell/page/viewer_message_bar.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_text_label.h"
#include "look/viewer_theme_scope.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace korvane {

namespace {

// The bar's size and spacing: widest the bar gets, its inner padding and the close glyph.
constexpr int kMaximumWidth = 640;
constexpr int kPaddingHorizontal = 16;
constexpr int kPaddingVertical = 14;
constexpr int kCloseButtonSize = 32;
constexpr qreal kCloseGlyphSize = 20;
constexpr int kMaximumLines = 4;

// The round close button: the glyph alone, with a faint disc under the pointer.
class CloseButton : public QAbstractButton
{
public:
    // Has no text of its own, so the tooltip and the accessible name carry its meaning.
    explicit CloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(kCloseButtonSize, kCloseButtonSize);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Zapri"));
        setAccessibleName(QStringLiteral("Zapri"));
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse, and without a repaint the disc would appear or vanish late.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const SnackBarThemeData &theme = themeOf(this).snackBar;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // White when the theme gives no content style; the disc takes the same colour, fainter,
        // and a bit stronger while pressed (0.2 against 0.12).
        QColor glyph = theme.contentStyle ? theme.contentStyle->color : QColor(Qt::white);
        if (underMouse() || isDown()) {
            QColor disc = glyph;
            disc.setAlphaF(isDown() ? 0.2 : 0.12);
            painter.setPen(Qt::NoPen);
            painter.setBrush(disc);
            painter.drawEllipse(rect());
        }
        paintMaterialIcon(painter, rect(), materialIcons::close, kCloseGlyphSize, glyph);
    }
};

} // namespace

ViewerMessageBar::ViewerMessageBar(QWidget *page)
    : QWidget(page)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("viewer-message-bar"));
    const SnackBarThemeData &theme = themeOf(page).snackBar;
    m_label = new ViewerTextLabel(
        QString(), theme.contentStyle.value_or(TextStyle{}), kMaximumLines, this);
    m_closeButton = new CloseButton(this);
    auto *layout = new QHBoxLayout(this);
    // The right margin is half the left one, 8 against 16, because the close button already leaves
    // space around its glyph: (32 - 20) / 2 = 6 on each side.
    layout->setContentsMargins(
        kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal / 2, kPaddingVertical);
    layout->setSpacing(12);
    // Stretch 1 gives the label all the width the button leaves.
    layout->addWidget(m_label, 1, Qt::AlignVCenter);
    layout->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { hideMessage(); });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { hideMessage(); });
    // A child widget gets no resize event when its parent changes size, so the bar watches the
    // page itself.
    page->installEventFilter(this);
    hide();
}

void ViewerMessageBar::showMessage(const ViewerMessage &message)
{
    // Stops the former message's timer and clears its state first, so an old timeout can't cut the
    // new message short.
    hideMessage();
    m_message = message;
    ++m_shownCount;
    m_label->setText(message.text);
    m_closeButton->setVisible(message.showCloseButton);
    m_timer->start(message.duration);
    // Needs the new text and the button's visibility set before it, since both affect the height
    // it computes.
    place();
    show();
    // Siblings created after the bar would otherwise cover it.
    raise();
}

void ViewerMessageBar::hideMessage()
{
    m_timer->stop();
    m_message.reset();
    hide();
}

bool ViewerMessageBar::eventFilter(QObject *watched, QEvent *event)
{
    // Without a message the bar is hidden and needs no placing; showMessage places it afresh.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_message) {
        place();
    }
    // The event is only observed here, so the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ViewerMessageBar::paintEvent(QPaintEvent *)
{
    const SnackBarThemeData &theme = themeOf(this).snackBar;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen draws half its width on either side of the path; moving the box in by that half, 1 for
    // a border of 2, keeps the border from being clipped at the widget's edge.
    const qreal inset = theme.side.width / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(theme.side.width > 0 ? QPen(theme.side.color, theme.side.width) : Qt::NoPen);
    painter.setBrush(theme.background);
    painter.drawRoundedRect(box, theme.radius, theme.radius);
}

// Centred at the bottom of the page, `inset` from its edges, as high as its text needs.
void ViewerMessageBar::place()
{
    const QWidget *page = parentWidget();
    const int inset = int(themeOf(page).snackBar.inset);
    // With an inset of 16, a page 1000 wide gives min(640, 968) = 640 and a left edge of 180; one
    // 400 wide gives 368 and a left edge of 16. A page narrower than both insets gives 0 rather
    // than a negative width.
    const int width = qMax(0, qMin(kMaximumWidth, page->width() - 2 * inset));
    // Wrapped text grows taller as the bar narrows, so the height is asked for this very width;
    // the size hint serves only a layout whose height doesn't depend on it.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry((page->width() - width) / 2, page->height() - inset - height, width, height);
}

} // namespace korvane
