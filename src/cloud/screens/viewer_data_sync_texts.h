#pragma once

#include "base/instant.h"
#include "cloud/library/viewer_project_lifecycle.h"
#include "cloud/maintenance/viewer_cache_maintenance.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace korvane {

// The state of one open project, as the opener gives it to the data and sync dialog.
struct ViewerProjectSaveStatus
{
    QString name;
    QString details; // further status lines, may be empty
    bool draftSaved = false;
    bool cloudPending = false; // edits the cloud has not confirmed, a failed publish included
    bool localOnly = false; // a plain local file without a cloud project
    bool publishing = false;
    bool ownerMismatch = false;
    int recoveredCopies = 0;
    std::optional<Instant> lastConfirmedAt;

    bool operator==(const ViewerProjectSaveStatus &) const = default;
};

// The rows and lines of the data and sync dialog, as plain functions.

// "12.3 KB" below a mebibyte, "1.5 MB" from one on; a point as the decimal separator.
QString dataSyncBytes(qint64 bytes);
// "Pregled prostora ni na voljo." without a usage, else the cache and the safe cleanup.
QString dataSyncUsageLine(const std::optional<ViewerCacheUsage> &usage);

char16_t projectStatusGlyph(const ViewerProjectSaveStatus &status);
QStringList projectStatusLines(const ViewerProjectSaveStatus &status);

char16_t lifecycleGlyph(const ViewerProjectLifecycle &row);
QString lifecycleTitle(const ViewerProjectLifecycle &row, const QHash<QString, QString> &names);
// The subtitle, or empty when the row has none.
QString lifecycleSubtitle(const ViewerProjectLifecycle &row, const QSet<QString> &pendingIds);
// Whether the row's "V koš" or "Obnovi" can be pressed now.
bool lifecycleActionEnabled(const ViewerProjectLifecycle &row, bool busy,
    const std::optional<QString> &accountId, const QSet<QString> &pendingIds, const Instant &now);

} // namespace korvane
