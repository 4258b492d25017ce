#include "workspace/layout/workspace_screen.h"

#include "shell/tabs/viewer_workspace_tabs.h"
#include "shell/viewer_loading_bar.h"
#include "workspace/layout/page_shortcuts.h"
#include "workspace/layout/presentation_view.h"
#include "workspace/layout/workspace_centre.h"
#include "workspace/layout/workspace_top_bar.h"

#include <QEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Raises a child only when a sibling widget other than `over` lies over it. Qt repaints all a
// shown child covers whenever it is not the last of its parent's children, and the screen
// places its layers on every rebuild: the stage and the hover layer, raised in turn, each
// moved over the other again, so every rebuild repainted the whole top band under the
// decorations.
void raiseOverSiblings(QWidget *child, const QWidget *over = nullptr)
{
    const QObjectList &siblings = child->parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto *sibling = qobject_cast<QWidget *>(*it);
        if (!sibling || sibling->isWindow() || (over && sibling == over)) {
            continue;
        }
        if (sibling != child) {
            child->raise();
        }
        return;
    }
}

} // namespace

WorkspaceScreen::WorkspaceScreen(WorkspaceLayoutActions &actions, WorkspaceLayoutParts parts,
    std::function<WorkspaceLayoutFacts()> facts, QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("viewer-workspace"));
    parts = withStandIns(std::move(parts));
    m_photo = parts.photoArea(actions);
    if (parts.hoverOverlay) {
        m_overlay = parts.hoverOverlay(actions);
    }
    if (parts.seasonalStage) {
        m_stage = parts.seasonalStage(actions);
    }

    m_stack = new QStackedLayout(this);
    m_workspace = new QWidget;
    m_workspace->setObjectName(QStringLiteral("viewer-workspace-key"));
    auto *column = new QVBoxLayout(m_workspace);
    column->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    column->setSpacing(bodyGap);
    m_topBar = new WorkspaceTopBar(actions, parts.exportMenu ? parts.exportMenu(actions) : nullptr);
    column->addWidget(m_topBar);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("viewer-workspace-body"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(tabGap);
    m_tabs = new ViewerWorkspaceTabs;
    body->addWidget(m_tabs);
    m_centre = new WorkspaceCentre(actions, parts);
    body->addWidget(m_centre, 1);
    column->addWidget(m_body, 1);
    m_body->installEventFilter(this);

    m_busyBar =
        new ViewerLoadingBar(std::nullopt, busyBarHeight, QStringLiteral("Nalaganje"), m_body);
    m_busyBar->setObjectName(QStringLiteral("viewer-busy-bar"));
    m_busyBar->hide();

    m_presentation = new PresentationView(actions);
    m_stack->addWidget(m_workspace);
    m_stack->addWidget(m_presentation);

    connect(m_tabs, &ViewerWorkspaceTabs::activateRequested, this,
        [this](int index) { m_actions.activateSession(index); });
    connect(m_tabs, &ViewerWorkspaceTabs::closeRequested, this,
        [this](int index) { m_actions.closeSession(index); });

    bindPageShortcuts(*this, std::move(facts), actions);
}

WorkspaceScreen::~WorkspaceScreen() = default;

bool WorkspaceScreen::showsPresentation() const
{
    return m_stack->currentWidget() == m_presentation;
}

void WorkspaceScreen::apply(const WorkspaceLayoutFacts &facts)
{
    m_photoWidget = m_photo->update(facts);
    // The screen holds the photo view until the workspace or the presentation places it, so that
    // a screen that goes while it shows a grid or home does not leave the view without an owner.
    if (m_photoWidget && !m_photoWidget->parentWidget()) {
        m_photoWidget->setParent(this);
        m_photoWidget->hide();
    }
    const bool presenting = facts.presentationMode && facts.captureShown();
    if (presenting) {
        m_presentation->apply(facts, m_photoWidget);
        m_stack->setCurrentWidget(m_presentation);
    } else {
        applyWorkspace(facts);
    }
    if (m_stage) {
        QWidget *stage = m_stage->update(facts);
        if (stage != m_stageWidget) {
            m_stageWidget = stage;
            stage->setParent(this);
            stage->setAttribute(Qt::WA_TransparentForMouseEvents);
            stage->show();
        }
        placeStage();
    }
    // Over both screens: the preview lands where it is worked out against the whole screen.
    if (m_overlay) {
        QWidget *overlay = m_overlay->update(facts);
        if (overlay != m_overlayWidget) {
            m_overlayWidget = overlay;
            overlay->setParent(this);
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        overlay->setGeometry(rect());
        raiseOverSiblings(overlay);
    }
}

void WorkspaceScreen::applyWorkspace(const WorkspaceLayoutFacts &facts)
{
    m_topBar->apply(facts);
    QList<ViewerWorkspaceTabs::Tab> tabs;
    for (const WorkspaceTabFacts &tab : facts.tabs) {
        tabs.append({ tab.id, tab.title, tab.dirty, tab.project, tab.note });
    }
    m_tabs->setTabs(tabs, facts.activeIndex);
    m_tabs->setEnabled(!facts.busy);
    m_tabs->setVisible(!facts.showingHome && !facts.tabs.isEmpty());
    m_centre->apply(facts, m_photoWidget);
    m_busyBar->setVisible(facts.busy);
    placeBusyBar();
    m_stack->setCurrentWidget(m_workspace);
}

void WorkspaceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_overlayWidget) {
        m_overlayWidget->setGeometry(rect());
    }
    if (m_stageWidget) {
        placeStage();
    }
}

// Across the top band of the screen, over the page and under the hover preview.
void WorkspaceScreen::placeStage()
{
    m_stageWidget->setGeometry(0, 0, width(), qMin(height(), stageBandHeight));
    raiseOverSiblings(m_stageWidget, m_overlayWidget);
    if (m_overlayWidget) {
        raiseOverSiblings(m_overlayWidget);
    }
}

bool WorkspaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        placeBusyBar();
    }
    return QWidget::eventFilter(watched, event);
}

// Across the top edge of the body, over the tabs and the centre.
void WorkspaceScreen::placeBusyBar()
{
    m_busyBar->setGeometry(0, 0, m_body->width(), busyBarHeight);
    raiseOverSiblings(m_busyBar);
}

} // namespace korvane
