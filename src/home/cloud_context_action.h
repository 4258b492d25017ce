#pragma once

#include "look/viewer_downward_menu.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The library actions of a cloud project card's menu, in menu order.
enum class CloudContextAction { chooseProjectImage, history, downloadLocal, toggleArchive };

// The card's menu: each entry's value is its key ("cloud-choose-cover-", "cloud-history-",
// "cloud-download-local-", "cloud-archive-" or "cloud-restore-", then the project id). While
// offline, choosing the project image and archiving are shown disabled with their texts of why.
QList<ViewerMenuEntry> cloudContextMenuEntries(
    const QString &projectId, bool archived, bool offline);
// The action of a chosen entry's value; none for anything else.
std::optional<CloudContextAction> cloudContextActionOf(
    const QVariant &value, const QString &projectId);

} // namespace korvane
