#pragma once

#include "model/korvane_floor_level.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// The working list of the floor-level manager: the project's levels ordered by sort order,
// changed by adding, renaming, moving and removing, with the one error text the dialog shows.
// Plain state, so tests check it without widgets.
class FloorLevelList
{
public:
    // Levels per project.
    static constexpr qsizetype maxLevels = 40;

    using Clock = std::function<qint64()>; // microseconds since the epoch

    FloorLevelList(QList<KorvaneFloorLevel> levels, QSet<QString> usedIds, Clock clock = {});

    const QList<KorvaneFloorLevel> &levels() const { return m_levels; }
    const std::optional<QString> &error() const { return m_error; }
    bool isUsed(const KorvaneFloorLevel &level) const { return m_usedIds.contains(level.id); }

    // Whether a new level may be asked for; sets the error text when the list is full.
    bool canAdd();
    // Appends a level named `name` (trimmed) with the id "floor-<µs>", unless the name is
    // taken. False when refused (the error text says why).
    bool add(const QString &name);
    bool rename(const QString &levelId, const QString &name);
    // Moves the level at `index` by `step` (−1 or +1) when the target lies in the list.
    void move(qsizetype index, int step);
    // Removes the level at `index` unless a capture uses it.
    void remove(qsizetype index);
    // The list in shown order, sort orders renumbered from 0.
    QList<KorvaneFloorLevel> saved() const;

    // A level other than `exceptId` has this name, trimmed and without case.
    bool nameExists(
        const QString &name, const std::optional<QString> &exceptId = std::nullopt) const;

private:
    QList<KorvaneFloorLevel> m_levels;
    QSet<QString> m_usedIds;
    Clock m_clock;
    std::optional<QString> m_error;
};

// Whether a saved list changes nothing of the project's stored one (ids, names and sort orders
// position by position).
bool sameFloorLevels(const QList<KorvaneFloorLevel> &saved, const QList<KorvaneFloorLevel> &stored);

} // namespace korvane
