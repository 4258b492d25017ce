/*
 * Edits, loads and saves of the section preferences meet in one in-memory copy, m_preferences. The
 * setters derive a new value from it and hand that to apply, which publishes it through changed()
 * before the save starts, so the display does not wait for the store. Loads and saves finish later
 * in handlers bound to this object. A load is matched on completion against a counter that edits,
 * loads and account resets raise.
 */
#include "home/home_sections_controller.h"

#include "base/when_finished.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_liveness.h"
#include "shell/page/page_status.h"
#include "shell/page/page_stores.h"

#include <QPromise>

namespace korvane {

HomeSectionsController::HomeSectionsController(KorvaneViewerPage &page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
}

QString HomeSectionsController::saveFailureText()
{
    return QStringLiteral("Prikaza razdelkov ni bilo mogoče trajno shraniti.");
}

std::optional<QString> HomeSectionsController::accountId() const
{
    const std::optional<ViewerCloudAccount> &account = m_page.account();
    return account ? std::optional(account->id) : std::nullopt;
}

void HomeSectionsController::setHomeSectionExpanded(ViewerHomeSection section, bool expanded)
{
    apply(m_preferences.withExpanded(section, expanded), accountId());
}

void HomeSectionsController::setHomeProjectSort(ViewerHomeSection section, ViewerProjectSort sort)
{
    apply(m_preferences.withSort(section, sort), accountId());
}

QString HomeSectionsController::unorganizedSort() const
{
    return viewerProjectSortName(m_preferences.unorganizedSort);
}

// Unlike the two home setters, this saves under the account the caller names, which need not be
// the one signed in now.
void HomeSectionsController::changeUnorganizedSort(
    const QString &sort, const std::optional<QString> &accountId)
{
    apply(m_preferences.withUnorganizedSort(viewerProjectSortFromName(sort)), accountId);
}

void HomeSectionsController::apply(
    const ViewerHomeSectionPreferences &next, const std::optional<QString> &accountId)
{
    if (next == m_preferences) {
        return;
    }
    // A load still in flight finds a different number and is dropped. A load started at 4 sees 5
    // after this edit, so the edit stays.
    ++m_generation;
    m_preferences = next;
    Q_EMIT changed();
    saveHomeSections(accountId, next);
}

QFuture<void> HomeSectionsController::saveHomeSections(
    const std::optional<QString> &accountId, const ViewerHomeSectionPreferences &preferences)
{
    PageHomeSectionStore *store = m_page.stores().homeSectionStore();
    PageHomeSectionStore unwired; // the page's own form: nothing is kept
    QFuture<void> saved = (store ? *store : unwired).save(accountId, preferences);
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    // The handler keeps its own copy of the account id, which hides the method of the same name;
    // this->accountId() asks who is signed in now.
    whenFinished(this, saved, [this, accountId, handled](QFuture<void> done) {
        try {
            // The future has already finished, so this does not block; it rethrows the exception
            // of a failed save.
            done.waitForFinished();
        } catch (...) {
            // A failure of an account no longer signed in, or of a page gone, is not shown.
            if (m_page.liveness().isActive() && this->accountId() == accountId) {
                m_page.status().setStatus(saveFailureText(), true);
            }
        }
        handled->finish();
    });
    return handled->future();
}

QFuture<void> HomeSectionsController::loadHomeSections()
{
    const std::optional<QString> account = accountId();
    // A newer load also outdates an older one: of two loads numbered 7 and 8, only the second can
    // be applied, whichever finishes first.
    const quint64 generation = ++m_generation;
    PageHomeSectionStore *store = m_page.stores().homeSectionStore();
    PageHomeSectionStore unwired;
    QFuture<ViewerHomeSectionPreferences> loaded = (store ? *store : unwired).load(account);
    auto handled = std::make_shared<QPromise<void>>();
    handled->start();
    whenFinished(this, loaded,
        [this, account, generation, handled](QFuture<ViewerHomeSectionPreferences> done) {
            ViewerHomeSectionPreferences preferences;
            try {
                preferences = done.result();
            } catch (...) {
                // The store gives the defaults on any problem; so does a store that failed.
            }
            // After a failed load the value is still default-built, so the defaults replace what
            // was shown.
            if (m_page.liveness().isActive() && m_generation == generation
                && accountId() == account) {
                m_preferences = preferences;
                Q_EMIT changed();
            }
            handled->finish();
        });
    return handled->future();
}

void HomeSectionsController::resetForAccountChange()
{
    // Raised even when the defaults are already shown, because a load for the previous account may
    // still be running.
    ++m_generation;
    if (m_preferences != ViewerHomeSectionPreferences()) {
        m_preferences = {};
        Q_EMIT changed();
    }
}

} // namespace korvane
