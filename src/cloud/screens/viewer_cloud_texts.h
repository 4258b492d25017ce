#pragma once

#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/library/viewer_cloud_project.h"
#include "cloud/viewer_session_storage.h"

#include <QString>

#include <exception>
#include <optional>

class QDateTime;

namespace korvane {

struct Instant;

// The texts of the cloud dialog, as plain functions so that tests read them without widgets.

// What the dialog says for a load issue.
QString viewerCloudLoadIssueMessage(ViewerCloudLoadIssue issue);
// The notice about where the sign-in is kept; none when it is remembered.
std::optional<QString> viewerCloudSessionNotice(ViewerSessionStorageMode mode);
// The Slovenian text for any failure of the cloud dialog and the sign-in.
QString friendlyCloudError(const std::exception_ptr &failure);
// A project's date in the cloud dialog: "05.03.2025 09:07" in local time.
QString formatCloudDate(const Instant &time);
// A revision's date in its history and in the status texts: "05.03.2025 ob 09:07" in local
// time.
QString formatCloudRevisionDate(const Instant &time);
// A project's size in the cloud dialog: "1023 B", "1 KB", "1,5 MB".
QString formatBytes(qint64 bytes);
// A revision's size in its history, always with one decimal from kilobytes on: "1023 B",
// "1,5 KB", "1,0 MB", "1,0 GB".
QString formatCloudBytes(qint64 bytes);
// The start of every notice of projects waiting for a safe synchronisation: "Projekt X čaka",
// or "N projektov (X, Y) čaka"; empty for an empty list.
QString unavailableCloudProjectsHead(const QList<ViewerCloudUnavailableProject> &projects);
// The cloud dialog's notice of projects waiting for a safe synchronisation (none for an empty
// list).
QString unavailableCloudProjectsText(const QList<ViewerCloudUnavailableProject> &projects);

} // namespace korvane
