/*
 * Draws the workspace's top bar and turns button presses into calls on the layout actions. On each
 * apply() the facts become a list of button descriptions, and the row is laid out again when that
 * list differs from the last one. Widgets live in a hash by action and are reused, while m_shown
 * records which of them are in the row now; lookups and the export menu's visibility depend on it.
 * The brand's width follows from the bar's width and from whether a title is shown, so both
 * apply() and a resize recompute it.
 */
#include "workspace/layout/workspace_top_bar.h"

#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_brand.h"
#include "look/viewer_launch_intro.h"
#include "look/viewer_theme_scope.h"
#include "shell/controls/viewer_topbar_action_button.h"
#include "workspace/layout/elided_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace korvane {

namespace {

constexpr int kBarPadding = 14;

// The icon with its badge: a dot at the top right, or a count in a small pill.
ViewerTopbarIcon iconWithBadge(const TopBarButton &button, QWidget *place)
{
    const ViewerTopbarIcon icon = materialTopbarIcon(button.glyph);
    if (button.badge == TopBarBadge::none) {
        return icon;
    }
    const ColorScheme &colors = themeOf(place).colorScheme;
    const QColor badgeColor = button.badge == TopBarBadge::errorDot ? colors.error : colors.primary;
    const QColor textColor = colors.onPrimary;
    const TopBarBadge badge = button.badge;
    const int count = button.badgeCount;
    // The closure runs later, at paint time, when `button` may be gone, so it holds copies of the
    // badge, count and colours. The plain icon is painted first and the badge over it.
    return [icon, badge, count, badgeColor, textColor](
               QPainter &painter, const QRectF &box, const QColor &color) {
        icon(painter, box, color);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeColor);
        // Offset from the centre of the box: in a 24 by 24 box the centre is (12, 12), so the
        // badge is centred on (21, 3).
        const QPointF corner = box.center() + QPointF(9, -9);
        if (badge != TopBarBadge::count) {
            painter.drawEllipse(corner, 4, 4);
        } else {
            const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
            QFont font = painter.font();
            font.setPixelSize(10);
            font.setBold(true);
            painter.setFont(font);
            // Four pixels of room on each side of the text, but at least 16 wide. Text 5 wide
            // would give 13 and becomes 16, a circle at radius 8; text 18 wide gives a pill of 26.
            const qreal width =
                std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(text) + 8);
            const QRectF pill(corner.x() - width / 2, corner.y() - 8, width, 16);
            painter.drawRoundedRect(pill, 8, 8);
            painter.setPen(textColor);
            painter.drawText(pill, Qt::AlignCenter, text);
        }
        painter.restore();
    };
}

// The gap before a button: 10 before "open file", 6 between the view buttons, 8 elsewhere.
int gapBefore(TopBarAction action, std::optional<TopBarAction> previous)
{
    // Tested first, so the first button has no gap in front of it, whichever action it is.
    if (!previous) {
        return 0;
    }
    if (action == TopBarAction::openFile) {
        return 10;
    }
    // A range test on enumerator order: an action declared between zoomOut and presentation counts
    // as a view button and gets the narrower gap beside its neighbours.
    const auto isView = [](TopBarAction a) {
        return a >= TopBarAction::zoomOut && a <= TopBarAction::presentation;
    };
    return isView(action) && isView(*previous) ? 6 : 8;
}

} // namespace

WorkspaceTopBar::WorkspaceTopBar(
    WorkspaceLayoutActions &actions, std::unique_ptr<WorkspacePart> exportMenu, QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_exportMenu(std::move(exportMenu))
{
    setObjectName(QStringLiteral("viewer-topbar"));
    setMinimumHeight(minimumBarHeight);
    // The buttons' shadows fall into the bar's padding: drawn inside the content row, they would
    // end at its edges as a flat plate behind the buttons.
    markTarnelShadowHost(this);
    // Created before m_content, so it lies behind it: Qt stacks later siblings on top.
    m_surface = new ViewerTarnelSurface(this);
    m_surface->setObjectName(QStringLiteral("viewer-topbar-surface"));
    m_surface->setElevation(ViewerTarnelElevation::raised);
    m_surface->setRadius(24);

    m_content = new QWidget(this);
    auto *content = m_content;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_brand = new ViewerLaunchDestination(new ViewerBrandLockup(QStringLiteral("DEV")));
    m_brand->setObjectName(QStringLiteral("viewer-topbar-brand"));
    row->addWidget(m_brand);
    m_title = new ElidedText;
    m_title->setObjectName(QStringLiteral("viewer-topbar-title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    m_title->setFont(bold);
    row->addWidget(m_title, 1);
    row->addStretch(0); // takes the room while no title is shown
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setContentsMargins(0, 0, 0, 0);
    m_buttonRow->setSpacing(0);
    row->addLayout(m_buttonRow);
}

// The bar itself has no layout, so its size is derived from the content row here. Content 48 high
// gives 48 + 28 = 76, just the minimum; content 60 high gives 88.
QSize WorkspaceTopBar::sizeHint() const
{
    const QSize inner = m_content->sizeHint();
    return { inner.width() + 2 * kBarPadding,
        std::max(minimumBarHeight, inner.height() + 2 * kBarPadding) };
}

// Asks for no more width than the padding, 28 pixels, so a layout may make the bar narrower than
// its title and buttons would like.
QSize WorkspaceTopBar::minimumSizeHint() const
{
    return { 2 * kBarPadding, minimumBarHeight };
}

void WorkspaceTopBar::apply(const WorkspaceLayoutFacts &facts)
{
    m_titleShown = facts.hasPackage() && !facts.showingHome;
    m_title->setVisible(m_titleShown);
    m_title->setText(m_titleShown ? facts.projectName() : QString());

    const QList<TopBarButton> buttons = topBarButtons(facts);
    // Updated before the row is rebuilt, because the loop below inserts the widget that this
    // returns.
    if (m_exportMenu) {
        m_exportWidget = m_exportMenu->update(facts);
    }
    if (buttons != m_shown) {
        // Taking an item out of a layout leaves its widget alive under m_content, so deleting the
        // item frees just the spacing or the wrapper.
        while (QLayoutItem *item = m_buttonRow->takeAt(0)) {
            delete item; // the buttons themselves are kept per action
        }
        QSet<TopBarAction> shownActions;
        std::optional<TopBarAction> previous;
        for (const TopBarButton &shown : buttons) {
            // A reference into the hash: a missing action is inserted as null, and the new widget
            // is stored through it for later rebuilds.
            ViewerTopbarActionButton *&widget = m_buttons[shown.action];
            if (!widget) {
                widget = new ViewerTopbarActionButton(m_content);
            }
            const TopBarAction action = shown.action;
            // A disabled button gets an empty function instead of a handler. The handler captures
            // the action by value, as the loop variable is gone by the time of a press.
            widget->setConfig({ .surfaceKey = shown.key + QStringLiteral("-surface"),
                .buttonKey = shown.key,
                .tooltip = shown.tooltip,
                .onPressed = shown.enabled
                    ? std::function<void()>([this, action] { press(action); })
                    : std::function<void()>(),
                .icon = iconWithBadge(shown, this),
                .selected = shown.selected });
            if (const int gap = gapBefore(action, previous)) {
                m_buttonRow->addSpacing(gap);
            }
            m_buttonRow->addWidget(widget);
            widget->show();
            shownActions.insert(action);
            previous = action;
            if (action == TopBarAction::presentation && m_exportWidget) {
                m_buttonRow->addSpacing(8);
                m_buttonRow->addWidget(m_exportWidget);
            }
        }
        // Buttons left out this time are no longer in the row but are still children of m_content,
        // so without hiding they would stay visible at their old place.
        for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
            if (!shownActions.contains(it.key())) {
                it.value()->hide();
            }
        }
        // Must be set before exportMenu() is called below, since that looks for the presentation
        // button in m_shown.
        m_shown = buttons;
    }
    if (m_exportWidget) {
        m_exportWidget->setVisible(exportMenu() != nullptr);
    }
    updateBrandWidth();
}

// Searches m_shown rather than the hash, because the hash also holds hidden buttons from earlier
// rebuilds.
ViewerTopbarActionButton *WorkspaceTopBar::buttonFor(TopBarAction action) const
{
    for (const TopBarButton &shown : m_shown) {
        if (shown.action == action) {
            return m_buttons.value(action);
        }
    }
    return nullptr;
}

QWidget *WorkspaceTopBar::exportMenu() const
{
    return m_exportWidget && buttonFor(TopBarAction::presentation) ? m_exportWidget : nullptr;
}

// Places both children by hand: the surface fills the bar and the content is inset by the padding.
// A bar of 1000 by 76 gives content of 972 by 48 at (14, 14).
void WorkspaceTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_surface->setGeometry(rect());
    m_content->setGeometry(rect().adjusted(kBarPadding, kBarPadding, -kBarPadding, -kBarPadding));
    updateBrandWidth();
}

// Reads m_titleShown, so apply() sets that before calling this. The holder and the lockup inside
// it get the same width, which keeps the drawn brand in step with the room reserved for it.
void WorkspaceTopBar::updateBrandWidth()
{
    const int available = width() - 2 * kBarPadding;
    const int brandWidth = topBarBrandWidth(available, m_titleShown);
    m_brand->setFixedWidth(brandWidth);
    m_brand->lockup()->setAllowedWidth(brandWidth);
}

void WorkspaceTopBar::press(TopBarAction action)
{
    switch (action) {
    case TopBarAction::account:
        m_actions.showAccountDetails();
        break;
    case TopBarAction::cloudProjects:
        m_actions.showCloudProjects();
        break;
    case TopBarAction::teams:
        m_actions.showTeams();
        break;
    case TopBarAction::sharedProjectNews:
        m_actions.showSharedProjects();
        break;
    case TopBarAction::reviewInbox:
        m_actions.showReviewInbox();
        break;
    case TopBarAction::zoomOut:
        // The reciprocal of the zoom-in factor, so one press of each multiplies back to 1.
        m_actions.zoomBy(1 / topBarZoomStep);
        break;
    case TopBarAction::zoomIn:
        m_actions.zoomBy(topBarZoomStep);
        break;
    case TopBarAction::fit:
        m_actions.fit();
        break;
    case TopBarAction::rotate:
        m_actions.rotateClockwise();
        break;
    case TopBarAction::presentation:
        m_actions.togglePresentationMode();
        break;
    case TopBarAction::editMode:
        m_actions.toggleEditorMode();
        break;
    case TopBarAction::dataSync:
        m_actions.showDataSync();
        break;
    case TopBarAction::settings:
        m_actions.showViewerSettings();
        break;
    case TopBarAction::about:
        m_actions.showAboutDiagnostics();
        break;
    case TopBarAction::openFile:
        m_actions.chooseFile();
        break;
    }
}

} // namespace korvane
