#pragma once

#include "workspace/structure/workspace_structure_dialogs.h"

namespace korvane {

// The structure dialogs as the program shows them: modal dialogs over the window, each
// answering once when it closes.
class WidgetStructureDialogs : public WorkspaceStructureDialogs
{
public:
    void askFolderName(const QString &title, const QString &initialValue, QWidget *parent,
        std::function<void(std::optional<QString>)> answered) override;
    void ask(const StructureQuestion &question, QWidget *parent,
        std::function<void(bool confirmed)> answered) override;
    void manageFloorLevels(const QList<KorvaneFloorLevel> &levels, const QSet<QString> &usedIds,
        QWidget *parent,
        std::function<void(std::optional<QList<KorvaneFloorLevel>>)> answered) override;
};

} // namespace korvane
