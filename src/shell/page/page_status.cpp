/*
 * Holds the page's status text, its failure mark and generation, and the busy and photo flags,
 * announcing changes by a bare changed() after which listeners read the getters.
 */
#include "shell/page/page_status.h"

namespace korvane {

QString PageStatus::initialText()
{
    return QStringLiteral("Odpri ali spusti datoteko .korvane ali fotografijo.");
}

PageStatus::PageStatus(QObject *parent)
    : QObject(parent)
    , m_text(initialText())
{
}

void PageStatus::setStatus(const QString &text, bool isError)
{
    m_text = text;
    m_isError = isError;
    // Rises even when the same text is set again, so a repeated failure can be claimed anew.
    ++m_generation;
    Q_EMIT changed();
}

void PageStatus::setBusy(bool busy)
{
    // Forgotten even when the flag stays as it is, so a late releaseBusy of the former holder
    // gives false.
    m_busyHolder.reset();
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

void PageStatus::holdBusy(const PageBusyHolder &holder)
{
    // Comes first because setBusy forgets the holder; stored earlier, `holder` would be lost at
    // once.
    setBusy(true);
    m_busyHolder = holder;
}

bool PageStatus::releaseBusy(const PageBusyHolder &holder)
{
    if (m_busyHolder != holder) {
        return false;
    }
    setBusy(false);
    return true;
}

void PageStatus::setPreparingPhoto(bool preparing)
{
    if (m_preparingPhoto != preparing) {
        m_preparingPhoto = preparing;
        Q_EMIT changed();
    }
}

std::optional<quint64> PageStatus::claimAnnouncement()
{
    // With failure generation 3, the first claim gives 3 and the second none, until setStatus
    // makes it 4.
    if (!m_isError || m_announcedGeneration == m_generation) {
        return std::nullopt;
    }
    m_announcedGeneration = m_generation;
    return m_generation;
}

} // namespace korvane
