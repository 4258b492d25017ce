#pragma once

#include "library/viewer_card_dates_store.h"

#include <QObject>

class QWidget;

namespace korvane {

// The card dates published over the home screen: the cards below its host find it with `of`
// and rebuild their tooltips on `changed`, which fires only when another map of dates comes.
class ViewerCardDates : public QObject
{
    Q_OBJECT

public:
    // The scope on `host`, made on first use; it dies with its host.
    static ViewerCardDates *publish(QWidget *host);
    // The scope on `place` or its nearest ancestor that has one; none without.
    static ViewerCardDates *of(const QWidget *place);
    // "Ustvarjeno: DD. MM. YYYY HH:MM" in local time, or "Datum nastanka ni na voljo" without a
    // scope or a date for the key.
    static QString tooltip(const QWidget *place, const QString &cardKey);

    const ViewerCardDateMap &dates() const { return m_dates; }
    void setDates(const ViewerCardDateMap &dates);

Q_SIGNALS:
    void changed();

private:
    explicit ViewerCardDates(QWidget *host);

    ViewerCardDateMap m_dates;
};

} // namespace korvane
