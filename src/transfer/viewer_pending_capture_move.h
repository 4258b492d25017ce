#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

enum class ViewerCaptureMoveOutcome { committed, pending, obsolete };

// A move that was sent and whose outcome is not known yet. The page keeps it until the
// projects' heads tell whether the move happened.
struct ViewerPendingCaptureMove
{
    QString requestId;
    QString ownerId; // the signed-in account when it was sent
    QString sourceProjectId;
    QString targetProjectId;
    QString expectedSourceRevisionKey; // the source head before the move
    std::optional<QString> expectedTargetRevisionKey; // none: the move creates the target
    QString sourceRevisionKeyAfter;
    QString targetRevisionKeyAfter;
    qint64 refreshGeneration = 0; // the page's cloud refresh pass when it was made

    bool operator==(const ViewerPendingCaptureMove &) const = default;

    // From the heads of the listed projects (a project missing from `heads` has none):
    // committed when both heads are the ones after the move, pending while both are still the
    // ones before it, for another owner or while either project is listed as unavailable, and
    // obsolete otherwise.
    ViewerCaptureMoveOutcome reconcile(const QString &ownerId, const QHash<QString, QString> &heads,
        const QSet<QString> &unavailableProjectIds) const;
};

} // namespace korvane
