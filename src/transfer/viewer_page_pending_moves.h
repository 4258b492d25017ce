#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace korvane {

// Whether a page's photo move is still waiting for its outcome, as the structure edits must
// know: the move flow reports through a child of the page, the structure edits' cloud asks it.
// Both are made for the same page but apart from each other.
class ViewerPagePendingMoves : public QObject
{
    Q_OBJECT

public:
    using Query = std::function<bool(const QString &accountId)>;

    // The page's reporter, made on first use.
    static ViewerPagePendingMoves &of(QObject &page);
    // A move of `accountId` on `page` was sent and its outcome is not known yet.
    static bool pendingFor(const QObject &page, const QString &accountId);

    void setQuery(Query query) { m_query = std::move(query); }

private:
    explicit ViewerPagePendingMoves(QObject *page);

    Query m_query;
};

} // namespace korvane
