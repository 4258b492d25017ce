#include "shell/page/page_liveness.h"

#include <exception>

namespace korvane {

PageLiveness::PageLiveness(QObject *parent)
    : QObject(parent)
{
}

void PageLiveness::beginDisposing()
{
    m_disposing = true;
}

void PageLiveness::unmount()
{
    m_mounted = false;
    m_frameActions.clear();
}

PageGuard PageLiveness::guard(std::initializer_list<const GenerationTicket *> tickets)
{
    PageGuard guard;
    guard.m_liveness = this;
    for (const GenerationTicket *ticket : tickets) {
        guard.m_tickets.emplace_back(ticket, ticket->current());
    }
    return guard;
}

void PageLiveness::afterFrame(std::function<void()> action)
{
    m_frameActions.push_back(std::move(action));
    if (m_frameRequester) {
        m_frameRequester();
    }
}

void PageLiveness::runFrameActions()
{
    std::vector<std::function<void()>> due;
    due.swap(m_frameActions);
    for (auto &action : due) {
        // Asked before each one: an earlier action may have ended the page.
        if (!isActive()) {
            continue;
        }
        // Actions run from the event loop, which nothing may be thrown into; each failure is
        // logged and the next action runs.
        try {
            action();
        } catch (const std::exception &failure) {
            qWarning("A first-frame action failed: %s", failure.what());
        } catch (...) {
            qWarning("A first-frame action failed.");
        }
    }
}

bool PageGuard::isCurrent() const
{
    // The page first: the tickets live as long as the page does.
    if (!m_liveness || !m_liveness->isActive()) {
        return false;
    }
    for (const auto &[ticket, taken] : m_tickets) {
        if (!ticket->isCurrent(taken)) {
            return false;
        }
    }
    return true;
}

} // namespace korvane
