/*
 * Keeps an editable copy of the floor levels in which position, not the stored sort order, decides
 * the sequence. The constructor sorts once, the edits then work on positions or ids, and saved()
 * writes new sort orders from the final positions. A refused add or rename leaves its reason in
 * the shared error text, which the next accepted change clears.
 */
#include "workspace/structure/floor_level_list.h"

#include "base/instant.h"
#include "base/text.h"

#include <algorithm>

namespace korvane {

namespace {

const QString kNameTaken = QStringLiteral("Etaža s tem imenom že obstaja.");

} // namespace

FloorLevelList::FloorLevelList(QList<KorvaneFloorLevel> levels, QSet<QString> usedIds, Clock clock)
    : m_levels(std::move(levels))
    , m_usedIds(std::move(usedIds))
    , m_clock(
          clock ? std::move(clock) : Clock([] { return Instant::now().microsecondsSinceEpoch; }))
{
    // Stable, so levels sharing a sort order keep the order they came in.
    std::stable_sort(m_levels.begin(), m_levels.end(),
        [](const KorvaneFloorLevel &a, const KorvaneFloorLevel &b) {
            return a.sortOrder < b.sortOrder;
        });
}

bool FloorLevelList::canAdd()
{
    if (m_levels.size() >= maxLevels) {
        m_error = QStringLiteral("Projekt lahko vsebuje največ 40 etaž.");
        return false;
    }
    return true;
}

bool FloorLevelList::add(const QString &name)
{
    if (!canAdd()) {
        return false;
    }
    if (nameExists(name)) {
        m_error = kNameTaken;
        return false;
    }
    m_error.reset();
    // The sort order given here is provisional: after a removal it can equal an existing one, and
    // saved() renumbers them all.
    m_levels.append({ QStringLiteral("floor-") + QString::number(m_clock()), trimmedText(name),
        m_levels.size() });
    return true;
}

bool FloorLevelList::rename(const QString &levelId, const QString &name)
{
    if (nameExists(name, levelId)) {
        m_error = kNameTaken;
        return false;
    }
    m_error.reset();
    for (KorvaneFloorLevel &level : m_levels) {
        if (level.id == levelId) {
            level = level.copyWith({ .name = trimmedText(name) });
        }
    }
    return true;
}

void FloorLevelList::move(qsizetype index, int step)
{
    const qsizetype target = index + step;
    if (index < 0 || index >= m_levels.size() || target < 0 || target >= m_levels.size()) {
        return;
    }
    m_error.reset();
    m_levels.move(index, target);
}

void FloorLevelList::remove(qsizetype index)
{
    if (index < 0 || index >= m_levels.size() || isUsed(m_levels[index])) {
        return;
    }
    m_error.reset();
    m_levels.removeAt(index);
}

QList<KorvaneFloorLevel> FloorLevelList::saved() const
{
    QList<KorvaneFloorLevel> result;
    for (const KorvaneFloorLevel &level : m_levels) {
        // result.size() is read before the append, so orders 0 and 2 left by a removal become 0
        // and 1.
        result.append({ level.id, level.name, result.size() });
    }
    return result;
}

bool FloorLevelList::nameExists(const QString &name, const std::optional<QString> &exceptId) const
{
    const QString key = trimmedText(name).toLower();
    return std::any_of(m_levels.begin(), m_levels.end(), [&](const KorvaneFloorLevel &level) {
        // Without exceptId the first test holds for each level, since an empty optional equals no
        // string.
        return level.id != exceptId && trimmedText(level.name).toLower() == key;
    });
}

bool sameFloorLevels(const QList<KorvaneFloorLevel> &saved, const QList<KorvaneFloorLevel> &stored)
{
    // Stored orders 1 and 2 differ from the renumbered 0 and 1, so such a list counts as changed
    // even without an edit.
    return saved == stored;
}

} // namespace korvane
