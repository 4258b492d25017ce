/*
 * Builds the menu of a cloud project card and turns a chosen entry back into its action. Both
 * directions go through keyOf, so the text of a key is defined in one place. The archived and
 * offline flags shape only the entries; reading a choice back needs just the value and the project
 * id.
 */
#include "home/cloud_context_action.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"

namespace korvane {

namespace {

// Only toggleArchive looks at the archived flag: for project "p1" it gives "cloud-archive-p1" when
// false and "cloud-restore-p1" when true.
QString keyOf(CloudContextAction action, const QString &projectId, bool archived)
{
    switch (action) {
    case CloudContextAction::chooseProjectImage:
        return QStringLiteral("cloud-choose-cover-") + projectId;
    case CloudContextAction::history:
        return QStringLiteral("cloud-history-") + projectId;
    case CloudContextAction::downloadLocal:
        return QStringLiteral("cloud-download-local-") + projectId;
    case CloudContextAction::toggleArchive:
        break;
    }
    return (archived ? QStringLiteral("cloud-restore-") : QStringLiteral("cloud-archive-"))
        + projectId;
}

} // namespace

QList<ViewerMenuEntry> cloudContextMenuEntries(
    const QString &projectId, bool archived, bool offline)
{
    const auto entry = [&](CloudContextAction action, const QString &text, char16_t icon,
                           bool enabled) {
        return ViewerMenuEntry{ .value = keyOf(action, projectId, archived),
            .text = text,
            .enabled = enabled,
            .icon = icon };
    };
    QString archiveText =
        archived ? QStringLiteral("Obnovi iz arhiva") : QStringLiteral("Arhiviraj");
    // Being offline replaces the text for both states, as neither archiving nor restoring is
    // enabled then.
    if (offline) {
        archiveText = QStringLiteral("Arhiviranje zahteva povezavo");
    }
    // The order of this list is the order in the menu. History and the local download stay enabled
    // offline.
    return {
        entry(CloudContextAction::chooseProjectImage,
            offline ? QStringLiteral("Izbira projektne slike zahteva povezavo")
                    : QStringLiteral("Izberi projektno sliko"),
            homeGlyphs::addPhoto, !offline),
        entry(CloudContextAction::history, QStringLiteral("Zgodovina različic"),
            homeGlyphs::history, true),
        entry(CloudContextAction::downloadLocal, QStringLiteral("Prenesi v lokalno"),
            cloudGlyphs::download, true),
        entry(CloudContextAction::toggleArchive, archiveText,
            archived ? homeGlyphs::unarchive : cloudGlyphs::archive, !offline),
    };
}

std::optional<CloudContextAction> cloudContextActionOf(
    const QVariant &value, const QString &projectId)
{
    const QString key = value.toString();
    for (const CloudContextAction action :
        { CloudContextAction::chooseProjectImage, CloudContextAction::history,
            CloudContextAction::downloadLocal, CloudContextAction::toggleArchive }) {
        // Both forms of the archive key are accepted, so the caller need not know which state the
        // menu was built for. Whole keys are compared, so a value made for another project id
        // matches nothing.
        if (key == keyOf(action, projectId, false) || key == keyOf(action, projectId, true)) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace korvane
