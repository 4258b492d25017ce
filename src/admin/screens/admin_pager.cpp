/*
 * Lays out a range text with a previous and a next button and passes clicks on as steps of -1 and
 * +1. It keeps no page position: the owner changes the page and reports it back through
 * showPage().
 */
#include "admin/screens/admin_pager.h"

#include "admin/screens/admin_screen_parts.h"
#include "cloud/screens/cloud_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace korvane {

AdminPager::AdminPager(const QString &keyPrefix, const QString &emptyText,
    std::function<void(int)> step, QWidget *parent)
    : QWidget(parent)
    , m_emptyText(emptyText)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_range = cloudText(QString());
    m_range->setObjectName(keyPrefix + QStringLiteral("-range"));
    row->addWidget(m_range, 1);
    m_previous = cloudIconButton(adminGlyphs::chevronLeft, QStringLiteral("Prejšnja stran"),
        keyPrefix + QStringLiteral("-previous"));
    connect(m_previous, &QToolButton::clicked, this, [step] { step(-1); });
    row->addWidget(m_previous);
    m_next = cloudIconButton(adminGlyphs::chevronRight, QStringLiteral("Naslednja stran"),
        keyPrefix + QStringLiteral("-next"));
    connect(m_next, &QToolButton::clicked, this, [step] { step(1); });
    row->addWidget(m_next);
}

// The offset counts from 0 and the text from 1: offset 20 with 20 of 45 rows reads "21–40 od 45".
// Whether a next page exists is the caller's word and is not worked out from the total.
void AdminPager::showPage(qint64 offset, qsizetype count, qint64 total, bool idle, bool hasNext)
{
    m_range->setText(total > 0
            ? QStringLiteral("%1–%2 od %3").arg(offset + 1).arg(offset + count).arg(total)
            : m_emptyText);
    m_previous->setEnabled(idle && offset != 0);
    m_next->setEnabled(idle && hasNext);
}

} // namespace korvane
