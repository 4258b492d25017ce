/*
 * Shows one cloud project from a set of inputs and turns clicks, keys and menu choices into the
 * callbacks in those inputs. New inputs go through setInputs, which rebuilds the inner card when a
 * part of its frame changed and otherwise refreshes the existing widgets; build itself ends in
 * refresh, so both ways apply the same state. The handlers read m_inputs when they fire, so a
 * replaced callback takes effect without connecting anything again. Mouse and keyboard requests
 * for the menu meet in showContextMenu, and the chosen entry comes back through run.
 */
#include "home/cloud_project_card.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "home/card_hover_tooltip.h"
#include "home/cloud_project_origin_badge.h"
#include "home/cloud_project_preview_strip.h"
#include "home/home_glyphs.h"
#include "library/name_order/viewer_project_sort.h"
#include "library/viewer_card_dates.h"
#include "library/viewer_card_dates_store.h"
#include "library/viewer_library_project_card.h"
#include "look/viewer_downward_menu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

CloudPreviewStripInputs stripInputs(const CloudProjectCardInputs &inputs)
{
    CloudPreviewStripInputs strip;
    strip.projectId = inputs.project.projectId;
    // A cover takes the place of the preview's picture, but the photo count below still comes from
    // the preview. With a cover and no preview, the strip's count keeps its default.
    if (inputs.cover) {
        strip.imageBytes = inputs.cover->jpegBytes;
    } else if (inputs.preview) {
        strip.imageBytes = inputs.preview->jpegBytes;
    }
    if (inputs.preview) {
        strip.photoCount = inputs.preview->captureCount;
    }
    strip.previewLoading = inputs.previewLoading;
    strip.opening = inputs.opening;
    strip.acting = inputs.acting;
    return strip;
}

// What makes a new inner card: the parts its frame is built with.
bool sameFrame(const CloudProjectCardInputs &a, const CloudProjectCardInputs &b)
{
    // For share only its presence counts, as it decides whether the access button exists. A
    // different share callback needs no rebuild, because the button's click reads the current one.
    return a.project.projectId == b.project.projectId
        && a.project.projectName == b.project.projectName && a.archived == b.archived
        && bool(a.share) == bool(b.share);
}

// A copy runs: the action may give this card new inputs, or take it away, while it runs.
void runOnce(const std::function<void()> &action)
{
    guardedCallCopy(logFailure, action);
}

} // namespace

CloudProjectCard::CloudProjectCard(CloudProjectCardInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tooltip = new CardHoverTooltip(
        this, [this] { return ViewerCardDates::tooltip(this, cardDateKey()); });
    build();
}

QString CloudProjectCard::cardDateKey() const
{
    return ViewerCardDatesStore::cloudKey(
        m_inputs.project.latestBackup.userId, m_inputs.project.projectId);
}

void CloudProjectCard::build()
{
    // Does nothing on the first call, when there is no card yet. Later the old card must go before
    // its successor enters the same layout.
    delete m_card;
    const CloudProjectCardInputs &inputs = m_inputs;
    const QString &id = inputs.project.projectId;
    setObjectName(QStringLiteral("home-cloud-project-semantics-") + id);
    m_origin = new CloudProjectOriginBadge(
        id, isViewerUnorganizedName(inputs.project.projectName), inputs.archived);
    m_strip = new CloudProjectPreviewStrip;
    m_access = nullptr;
    if (inputs.share) {
        m_access = cloudButton(QStringLiteral("Dostop"),
            QStringLiteral("project-access-") + inputs.project.latestBackup.userId + u'/' + id,
            ViewerButtonKind::text, homeGlyphs::people, this);
        connect(m_access, &QPushButton::clicked, this, [this] { runOnce(m_inputs.share); });
    }
    ViewerLibraryProjectCardInputs card;
    card.key = QStringLiteral("home-cloud-project-") + id;
    card.header = m_origin;
    card.preview = m_strip;
    card.title = inputs.project.projectName;
    card.action = m_access;
    card.highlighted = m_origin->isUnorganized();
    m_card = new ViewerLibraryProjectCard(std::move(card), this);
    layout()->addWidget(m_card);
    refresh();
}

void CloudProjectCard::setInputs(CloudProjectCardInputs inputs)
{
    // The new inputs are in place before the comparison, because both build and refresh read
    // m_inputs.
    const CloudProjectCardInputs previous = std::exchange(m_inputs, std::move(inputs));
    if (!sameFrame(previous, m_inputs)) {
        build();
        return;
    }
    refresh();
}

void CloudProjectCard::refresh()
{
    const bool enabled = m_inputs.enabled;
    setEnabled(enabled);
    setAccessibleName(QStringLiteral("Odpri projekt ") + m_inputs.project.projectName);
    m_card->tapArea()->setAccessibleName(accessibleName());
    // A disabled card gets an empty function, which removes the tap action instead of leaving one
    // that must check the state.
    m_card->setOnTap(enabled ? std::function<void()>([this] { runOnce(m_inputs.open); })
                             : std::function<void()>());
    m_strip->setInputs(stripInputs(m_inputs));
    if (m_access) {
        // Offline blocks access changes alone; opening the project still depends only on enabled.
        m_access->setEnabled(enabled && !m_inputs.offline);
    }
    // A menu opened before the card was disabled is ended without a choice, so its callback
    // returns before running an action.
    if (ViewerDownwardMenu *menu = enabled ? nullptr : openMenu()) {
        menu->finish(std::nullopt);
    }
}

ViewerDownwardMenu *CloudProjectCard::openMenu() const
{
    // A closed menu is hidden at once and deleted later.
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

void CloudProjectCard::showContextMenu(const QPoint &position)
{
    if (!m_inputs.enabled || openMenu()) {
        return;
    }
    QWidget *window = this->window();
    ViewerDownwardMenuOptions options;
    // The menu is anchored to an empty rectangle at the requested point, converted from the card's
    // coordinates to the window's.
    options.anchorRect = QRectF(QPointF(mapTo(window, position)), QSizeF(0, 0));
    // Copied, since m_inputs may be replaced while the menu is open: the entries are built and the
    // answer is read back with the same id.
    const QString projectId = m_inputs.project.projectId;
    QPointer<CloudProjectCard> card(this);
    m_menu = showViewerDownwardMenu(this,
        cloudContextMenuEntries(projectId, m_inputs.archived, m_inputs.offline), options,
        [card, projectId](std::optional<QVariant> chosen) {
            // A card that left the screen meanwhile runs nothing.
            if (!card || !chosen) {
                return;
            }
            if (const std::optional<CloudContextAction> action =
                    cloudContextActionOf(*chosen, projectId)) {
                card->run(*action);
            }
        });
}

void CloudProjectCard::run(CloudContextAction action)
{
    switch (action) {
    case CloudContextAction::chooseProjectImage:
        runOnce(m_inputs.chooseCover);
        return;
    case CloudContextAction::history:
        runOnce(m_inputs.history);
        return;
    case CloudContextAction::downloadLocal:
        runOnce(m_inputs.saveCopy);
        return;
    case CloudContextAction::toggleArchive:
        runOnce(m_inputs.toggleArchive);
        return;
    }
}

void CloudProjectCard::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // Only a mouse request carries a pointer position worth using; one from the keyboard opens the
    // menu at the card's centre.
    const QPoint position = event->reason() == QContextMenuEvent::Mouse
        ? mapFromGlobal(event->globalPos())
        : rect().center();
    showContextMenu(position);
}

void CloudProjectCard::keyPressEvent(QKeyEvent *event)
{
    // Shift must be the sole modifier with F10. Should the same key press also bring a context
    // menu event, showContextMenu ignores the second request while the menu is open.
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        showContextMenu(rect().center());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvane
