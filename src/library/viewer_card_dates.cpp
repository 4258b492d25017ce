/*
 * Hangs a map of card dates on a widget as a direct QObject child, so widgets below reach it by
 * climbing their parents instead of being handed a pointer. Tooltip text is built from the nearest
 * such map at the moment of the call, so a card has to ask again after `changed`.
 */
#include "library/viewer_card_dates.h"

#include <QDateTime>
#include <QWidget>

namespace korvane {

ViewerCardDates::ViewerCardDates(QWidget *host)
    : QObject(host)
{
    setObjectName(QStringLiteral("viewer-card-dates"));
}

ViewerCardDates *ViewerCardDates::publish(QWidget *host)
{
    // Direct children only: a scope published on a widget nested inside the host must not be taken
    // for the host's own.
    if (auto *existing =
            host->findChild<ViewerCardDates *>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new ViewerCardDates(host);
}

ViewerCardDates *ViewerCardDates::of(const QWidget *place)
{
    for (const QWidget *widget = place; widget; widget = widget->parentWidget()) {
        if (auto *scope =
                widget->findChild<ViewerCardDates *>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

QString ViewerCardDates::tooltip(const QWidget *place, const QString &cardKey)
{
    const ViewerCardDates *scope = of(place);
    if (!scope || !scope->m_dates.contains(cardKey)) {
        return QStringLiteral("Datum nastanka ni na voljo");
    }
    const QDateTime local = scope->m_dates.value(cardKey).toDateTime().toLocalTime();
    return QStringLiteral("Ustvarjeno: ") + local.toString(QStringLiteral("dd. MM. yyyy HH:mm"));
}

void ViewerCardDates::setDates(const ViewerCardDateMap &dates)
{
    if (dates == m_dates) {
        return;
    }
    m_dates = dates;
    Q_EMIT changed();
}

} // namespace korvane
