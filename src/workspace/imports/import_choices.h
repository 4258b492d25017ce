#pragma once

#include "model/korvane_project.h"
#include "model/viewer_project_package.h"

#include <QString>

#include <functional>
#include <optional>

namespace korvane {

class CloudImportDialogs;
class CloudImportPage;

// The floor level an import goes to, and the project it travels with: the open project, or a
// copy with the new level appended when the user made one (saved only with the revision).
struct FloorLevelForImport
{
    KorvaneFloorLevel level;
    KorvaneProject project;
};

// The choices of space and floor level that the imports share. Each calls `done` once, with
// none when there is nothing to choose or the user dismissed a dialog.
class CloudImportChoices
{
public:
    using Clock = std::function<qint64()>; // microseconds since the epoch

    CloudImportChoices(CloudImportPage &page, CloudImportDialogs &dialogs, Clock clock = {});

    // No space: none; one: it, without a dialog; else "Prostor za tloris".
    void chooseTargetSpace(
        const ViewerProjectPackage &package, std::function<void(std::optional<QString>)> done);
    // A level of the project ("Izberi etažo tlorisa") or a new one ("Nova etaža"); a new name
    // that an existing level has already is refused in the status.
    void chooseFloorLevelForImport(const KorvaneProject &project,
        std::function<void(std::optional<FloorLevelForImport>)> done);
    // The trimmed name typed in "Nova etaža"; none when empty or dismissed.
    void promptFloorLevelName(std::function<void(std::optional<QString>)> done);

private:
    void addNewLevel(const KorvaneProject &project,
        std::function<void(std::optional<FloorLevelForImport>)> done);

    CloudImportPage &m_page;
    CloudImportDialogs &m_dialogs;
    Clock m_clock;
};

} // namespace korvane
