#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace korvane {

// The footer of a paged list of the administration's screens: the range of the page shown
// ("1–20 od 45", or the empty text when nothing matches) and the previous and next page
// buttons ("Prejšnja stran", "Naslednja stran"). Its keys are the prefix followed by "-range",
// "-previous" and "-next".
class AdminPager : public QWidget
{
public:
    // `step` runs with -1 for the previous page and +1 for the next.
    AdminPager(const QString &keyPrefix, const QString &emptyText, std::function<void(int)> step,
        QWidget *parent = nullptr);

    // The page at `offset` holding `count` of `total`; the buttons work only while `idle`, the
    // next one only when `hasNext`.
    void showPage(qint64 offset, qsizetype count, qint64 total, bool idle, bool hasNext);

    QLabel *range() const { return m_range; }
    QToolButton *previous() const { return m_previous; }
    QToolButton *next() const { return m_next; }

private:
    QString m_emptyText;
    QLabel *m_range = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
};

} // namespace korvane
