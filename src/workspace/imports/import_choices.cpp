/*
 * Settles where an imported floor plan goes, asking the user only when the project leaves a
 * choice. The space and the level are separate questions, each answered through a done callback
 * where none means the import should stop. A chosen level comes back with the project it belongs
 * to, which addNewLevel extends by the new level in a copy.
 */
#include "workspace/imports/import_choices.h"

#include "base/text.h"
#include "workspace/imports/cloud_import_dialogs.h"
#include "workspace/imports/cloud_import_page.h"
#include "workspace/imports/import_names.h"

#include <QDateTime>

#include <algorithm>

namespace korvane {

CloudImportChoices::CloudImportChoices(
    CloudImportPage &page, CloudImportDialogs &dialogs, Clock clock)
    : m_page(page)
    , m_dialogs(dialogs)
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch() * 1000; })
{
}

void CloudImportChoices::chooseTargetSpace(
    const ViewerProjectPackage &package, std::function<void(std::optional<QString>)> done)
{
    if (package.spaces.isEmpty()) {
        done(std::nullopt);
        return;
    }
    if (package.spaces.size() == 1) {
        done(package.spaces.first().id);
        return;
    }
    m_dialogs.chooseFloorPlanSpace(m_page.dialogParent(), package.spaces,
        [done](const std::optional<QString> &spaceId) { done(spaceId); });
}

void CloudImportChoices::chooseFloorLevelForImport(
    const KorvaneProject &project, std::function<void(std::optional<FloorLevelForImport>)> done)
{
    // Sorts a copy, leaving the project's own order alone. The sort is stable, so levels with
    // equal sortOrder keep their relative order: A(2), B(0), C(2) becomes B, A, C.
    QList<KorvaneFloorLevel> levels = project.floorLevels;
    std::stable_sort(
        levels.begin(), levels.end(), [](const KorvaneFloorLevel &a, const KorvaneFloorLevel &b) {
            return a.sortOrder < b.sortOrder;
        });
    // With no level to offer, the list is skipped and the name is asked at once.
    if (levels.isEmpty()) {
        addNewLevel(project, std::move(done));
        return;
    }
    m_dialogs.chooseFloorLevel(m_page.dialogParent(), levels,
        [this, project, levels, done](const std::optional<FloorLevelAnswer> &answer) {
            // Two kinds of none differ here: no answer means the dialog was dismissed, while an
            // answer without levelId asks for a new level.
            if (!answer || !m_page.isActive()) {
                done(std::nullopt);
                return;
            }
            if (!answer->levelId) {
                addNewLevel(project, done);
                return;
            }
            const auto level = std::find_if(levels.cbegin(), levels.cend(),
                [&](const KorvaneFloorLevel &l) { return l.id == *answer->levelId; });
            if (level == levels.cend()) {
                done(std::nullopt);
                return;
            }
            // An existing level leaves the project unchanged.
            done(FloorLevelForImport{ *level, project });
        });
}

void CloudImportChoices::addNewLevel(
    const KorvaneProject &project, std::function<void(std::optional<FloorLevelForImport>)> done)
{
    promptFloorLevelName([this, project, done](const std::optional<QString> &name) {
        if (!name || !m_page.isActive()) {
            done(std::nullopt);
            return;
        }
        // A taken name ends the import with a status; the prompt is not shown again.
        if (hasFloorLevelNamed(project, *name)) {
            m_page.setStatus(QStringLiteral("Etaža s tem imenom že obstaja."), true);
            done(std::nullopt);
            return;
        }
        const KorvaneFloorLevel level = newFloorLevel(project, *name, m_clock());
        // The project passed in stays as it is; only the copy in the result lists the new level,
        // appended last.
        QList<KorvaneFloorLevel> levels = project.floorLevels;
        levels.append(level);
        KorvaneProject::Changes changes;
        changes.floorLevels = levels;
        done(FloorLevelForImport{ level, project.copyWith(changes) });
    });
}

void CloudImportChoices::promptFloorLevelName(std::function<void(std::optional<QString>)> done)
{
    m_dialogs.promptFloorLevelName(
        m_page.dialogParent(), [done](const std::optional<QString> &typed) {
            // A dismissed prompt and a name of only spaces both become none, so callers need a
            // single check.
            const QString name = typed ? trimmedText(*typed) : QString();
            done(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
        });
}

} // namespace korvane
