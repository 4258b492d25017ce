/*
 * Turns save states, cache usage and project rows into the texts, icons and button states of the
 * data and sync dialog. The functions hold no state and create no widgets; the current time and
 * the account come in as arguments where they matter. projectStatusGlyph and projectStatusLines
 * check the same flags in the same order, so a change of precedence belongs in both.
 */
#include "cloud/screens/viewer_data_sync_texts.h"

#include "cloud/screens/cloud_screen_parts.h"

#include <QDateTime>

namespace korvane {

// The smallest unit is KB: 512 gives "0.5 KB" and 1572864 gives "1.5 MB". Rounding comes after the
// unit is chosen, so 1048575 reads "1024.0 KB". The decimal sign is a point in any locale.
QString dataSyncBytes(qint64 bytes)
{
    constexpr double kKilo = 1024;
    constexpr qint64 kMega = 1024 * 1024;
    if (bytes < kMega) {
        return QString::number(double(bytes) / kKilo, 'f', 1) + QStringLiteral(" KB");
    }
    return QString::number(double(bytes) / double(kMega), 'f', 1) + QStringLiteral(" MB");
}

QString dataSyncUsageLine(const std::optional<ViewerCacheUsage> &usage)
{
    if (!usage) {
        return QStringLiteral("Pregled prostora ni na voljo.");
    }
    return QStringLiteral("Predpomnilnik Cloud: ") + dataSyncBytes(usage->totalBytes)
        + QStringLiteral(" · varno čiščenje: ") + dataSyncBytes(usage->abandonedBytes);
}

// The first matching flag wins, so a project that is both publishing and pending shows the sync
// icon.
char16_t projectStatusGlyph(const ViewerProjectSaveStatus &status)
{
    if (status.ownerMismatch) {
        return cloudGlyphs::lock;
    }
    if (status.publishing) {
        return cloudGlyphs::sync;
    }
    if (status.cloudPending) {
        return cloudGlyphs::cloudUpload;
    }
    if (status.localOnly) {
        return cloudGlyphs::folder;
    }
    return cloudGlyphs::cloudDone;
}

// The draft line always comes first, followed by at most one line on the cloud state. The
// confirmation is claimed only when no other flag is set.
QStringList projectStatusLines(const ViewerProjectSaveStatus &status)
{
    QStringList lines;
    lines.append(status.draftSaved
            ? QStringLiteral("Osnutek je shranjen na tej napravi.")
            : QStringLiteral("Lokalni osnutek še ni potrjen. Ohrani Viewer odprt."));
    if (status.ownerMismatch) {
        lines.append(QStringLiteral("Prijavi se z računom, ki je lastnik tega projekta."));
    } else if (status.publishing) {
        lines.append(QStringLiteral("Prenos v Cloud poteka…"));
    } else if (status.cloudPending) {
        lines.append(QStringLiteral("Cloud še čaka na spremembe."));
    } else if (!status.localOnly) {
        lines.append(QStringLiteral("Odprta različica je potrjena v Cloud."));
    }
    // Tested apart from the chain above, so a local file that is also pending gets both lines.
    if (status.localOnly) {
        lines.append(QStringLiteral("Samostojna lokalna datoteka."));
    }
    if (status.lastConfirmedAt) {
        lines.append(QStringLiteral("Zadnja potrditev: ")
            + status.lastConfirmedAt->toDateTime().toLocalTime().toString(
                QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    if (status.recoveredCopies > 0) {
        lines.append(QStringLiteral("Obnovljene kopije: ") + QString::number(status.recoveredCopies)
            + QStringLiteral(". Preglej fotografije »Obnovljeno«."));
    }
    if (!status.details.isEmpty()) {
        lines.append(status.details);
    }
    return lines;
}

// The trash wins over the archive when a project is in both.
char16_t lifecycleGlyph(const ViewerProjectLifecycle &row)
{
    if (row.isTrashed()) {
        return cloudGlyphs::trash;
    }
    return row.archived ? cloudGlyphs::archive : cloudGlyphs::folder;
}

// The opener's name comes first, then the name in the row, and the bare id only when both are
// absent.
QString lifecycleTitle(const ViewerProjectLifecycle &row, const QHash<QString, QString> &names)
{
    const auto named = names.constFind(row.projectId);
    if (named != names.constEnd()) {
        return *named;
    }
    if (row.projectName) {
        return *row.projectName;
    }
    return row.projectId;
}

// An empty result makes the dialog leave the subtitle out; this includes a trashed project without
// a restore date.
QString lifecycleSubtitle(const ViewerProjectLifecycle &row, const QSet<QString> &pendingIds)
{
    if (row.isTrashed() && row.restoreBefore) {
        return QStringLiteral("V košu · obnovitev do ")
            + row.restoreBefore->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (!row.isTrashed() && pendingIds.contains(row.projectId)) {
        return QStringLiteral("Najprej potrdi čakajoče spremembe v Cloud.");
    }
    return {};
}

bool lifecycleActionEnabled(const ViewerProjectLifecycle &row, bool busy,
    const std::optional<QString> &accountId, const QSet<QString> &pendingIds, const Instant &now)
{
    if (busy || !accountId || accountId->isEmpty()) {
        return false;
    }
    // A project with changes the cloud has not confirmed cannot go to the trash; pending changes
    // do not hold back a restore.
    if (!row.isTrashed()) {
        return !pendingIds.contains(row.projectId);
    }
    // The deadline itself is already too late: with a limit of 1000, restoring works at 999 but
    // not at 1000. Without a limit it is refused.
    return row.restoreBefore
        && row.restoreBefore->microsecondsSinceEpoch > now.microsecondsSinceEpoch;
}

} // namespace korvane
