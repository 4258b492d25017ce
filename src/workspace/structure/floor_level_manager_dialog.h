#pragma once

#include "look/viewer_modal_dialog.h"
#include "workspace/structure/floor_level_list.h"

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace korvane {

// The floor-level manager: the project's levels in order, each with buttons to move it up or
// down, rename it and remove it (not while captures use it), a button that adds a level, and
// "Shrani v Cloud", which accepts the dialog with the renumbered list (savedLevels()).
class FloorLevelManagerDialog : public ViewerModalDialog
{
public:
    // Asks for a floor name starting with `initialValue`; answers once with the trimmed name,
    // or none when cancelled or empty.
    using AskName = std::function<void(
        const QString &initialValue, std::function<void(std::optional<QString>)> answered)>;

    FloorLevelManagerDialog(const QList<KorvaneFloorLevel> &levels, const QSet<QString> &usedIds,
        QWidget *parent = nullptr, FloorLevelList::Clock clock = {});

    // Tests answer the name questions themselves.
    void setAskName(AskName askName) { m_askName = std::move(askName); }

    const FloorLevelList &list() const { return m_list; }
    // The saved list; valid once accepted.
    QList<KorvaneFloorLevel> savedLevels() const { return m_list.saved(); }

    void add();
    void rename(const QString &levelId);
    void move(qsizetype index, int step);
    void remove(qsizetype index);

private:
    FloorLevelManagerDialog(Options options, QWidget *parent);
    void askName(const QString &initialValue, std::function<void(QString)> named);
    void showList();
    QWidget *rowOf(const KorvaneFloorLevel &level, qsizetype index);

    FloorLevelList m_list;
    AskName m_askName;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace korvane
