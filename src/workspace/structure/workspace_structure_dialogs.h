#pragma once

#include "model/korvane_floor_level.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// A yes-or-no question before a destructive structure edit.
struct StructureQuestion
{
    QString key; // the dialog's object name
    QString title;
    QString text;
    QString confirmText;
    QString confirmKey; // empty: none
    bool namesFolder = false; // a folder's deletion (its icon)

    bool operator==(const StructureQuestion &) const = default;
};

// The dialogs of the structure edits. Each answers once, later, through its callback; the
// program shows modal dialogs (WidgetStructureDialogs), tests answer as they like.
class WorkspaceStructureDialogs
{
public:
    virtual ~WorkspaceStructureDialogs();

    // The folder name as typed (not trimmed), or none when cancelled.
    virtual void askFolderName(const QString &title, const QString &initialValue, QWidget *parent,
        std::function<void(std::optional<QString>)> answered) = 0;
    virtual void ask(const StructureQuestion &question, QWidget *parent,
        std::function<void(bool confirmed)> answered) = 0;
    // The edited floor list, or none when not saved.
    virtual void manageFloorLevels(const QList<KorvaneFloorLevel> &levels,
        const QSet<QString> &usedIds, QWidget *parent,
        std::function<void(std::optional<QList<KorvaneFloorLevel>>)> answered) = 0;
};

} // namespace korvane
