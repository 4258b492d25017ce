/*
 * Lays out a section's badge, title, actions and toggle button, and moves the trailing part as the
 * width changes. Both layouts share the one m_trailing widget: arrange() puts it either in the top
 * row or in the scroll area, and resizeEvent() calls it when the width crosses the limit. The
 * button and a click on the bare header both end in toggle(), which runs the callback and leaves
 * m_expanded alone. The new state shows once setExpanded() is called or a new header is made.
 */
#include "library/viewer_library_section_header.h"

#include "base/guarded_call.h"
#include "look/color_scheme.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr char16_t kExpandLess = 0xe5ce;
constexpr char16_t kExpandMore = 0xe5cf;
constexpr int kBadgeSize = 40;

// The round badge with the section's icon.
class SectionBadge : public QWidget
{
public:
    SectionBadge(char16_t icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &colors = themeOf(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primaryContainer);
        painter.drawEllipse(rect());
        paintMaterialIcon(painter, rect(), m_icon, 22, colors.onPrimaryContainer);
    }

private:
    char16_t m_icon;
};

// Holds an action so that a tap on it ends here and never toggles the header.
class TapAbsorber : public QWidget
{
public:
    TapAbsorber(QWidget *action, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(action);
    }

protected:
    // QWidget's default handlers ignore mouse events, which would pass them up to the header's own
    // press and release; accepting them ends them here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

ViewerLibrarySectionHeader::ViewerLibrarySectionHeader(char16_t icon, QWidget *title,
    const QList<QWidget *> &actions, bool expanded, std::function<void()> onToggle,
    const QString &toggleKey, QWidget *parent)
    : QWidget(parent)
    , m_expanded(expanded)
    , m_onToggle(std::move(onToggle))
{
    setAccessibleName(QStringLiteral("Razdelek"));
    m_leading = new QWidget(this);
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    leading->setSpacing(12);
    leading->addWidget(new SectionBadge(icon, m_leading), 0, Qt::AlignVCenter);
    leading->addWidget(title, 1);

    m_trailing = new QWidget(this);
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(8);
    for (QWidget *action : actions) {
        trailing->addWidget(new TapAbsorber(action, m_trailing), 0, Qt::AlignVCenter);
    }
    m_toggle = new QToolButton(m_trailing);
    m_toggle->setObjectName(toggleKey);
    m_toggle->setFont(materialIconFont(24));
    m_toggle->setFixedSize(40, 40);
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    // clicked also fires for keyboard activation, which the header's mouse handlers do not cover.
    connect(m_toggle, &QToolButton::clicked, this, [this] { toggle(); });
    trailing->addWidget(m_toggle, 0, Qt::AlignVCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The area leaves its widget's size alone, so a narrow header scrolls the trailing row instead
    // of squeezing it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_row = new QHBoxLayout;
    m_row->setSpacing(16);
    m_row->addWidget(m_leading, 1);
    column->addLayout(m_row);
    column->addWidget(m_scroll);
    // Until this call the trailing widget is in no layout. It starts wide, as m_wide does, and
    // resizeEvent() switches over when the width turns out to be below 720.
    arrange(true);
    setExpanded(expanded);
}

void ViewerLibrarySectionHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // setChecked() emits toggled, not clicked, so setting the state here does not run the
    // callback.
    m_toggle->setChecked(expanded);
    m_toggle->setText(QString(QChar(expanded ? kExpandLess : kExpandMore)));
    const QString tip =
        expanded ? QStringLiteral("Skrči razdelek") : QStringLiteral("Razširi razdelek");
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
}

void ViewerLibrarySectionHeader::arrange(bool wide)
{
    m_wide = wide;
    if (wide) {
        // The scroll area owns the widget it holds, so the row is taken back before it gets a new
        // parent. On the constructor's call the area is still empty, hence the check.
        if (m_scroll->widget() == m_trailing) {
            m_scroll->takeWidget();
        }
        m_trailing->setParent(this);
        m_row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        // setParent() hides a widget, so it has to be shown again.
        m_trailing->show();
        m_scroll->hide();
        return;
    }
    m_row->removeWidget(m_trailing);
    // Since the area does not resize its widget, the row takes its preferred size before it is
    // handed over.
    m_trailing->adjustSize();
    m_scroll->setWidget(m_trailing);
    m_trailing->setAutoFillBackground(false); // setWidget turns it on; the panel shows through
    // Room for the horizontal bar is kept whether or not it shows, so it does not cover the row: a
    // row of 40 with a bar of 14 gives 54.
    m_scroll->setFixedHeight(
        m_trailing->sizeHint().height() + m_scroll->horizontalScrollBar()->sizeHint().height());
    m_scroll->show();
    // Scrolled to its right end, where the toggle is, once the area has its width.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll] {
        // With m_scroll as the timer's context, this call is dropped if the area is deleted first.
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    });
}

void ViewerLibrarySectionHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideLayoutWidth;
    // 719 is narrow and 720 wide; while the width stays on one side of the limit, nothing is
    // moved.
    if (wide != m_wide) {
        arrange(wide);
    }
}

void ViewerLibrarySectionHeader::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so it also cancels a left press still being held.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ViewerLibrarySectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    // Cleared before toggle(), because the callback may replace this header; no member is used
    // after it.
    m_pressed = false;
    event->accept();
    if (tapped) {
        toggle();
    }
}

void ViewerLibrarySectionHeader::toggle()
{
    // A copy runs: a section may make a new header while the toggle runs.
    guardedCallCopy(logFailure, m_onToggle);
}

} // namespace korvane
