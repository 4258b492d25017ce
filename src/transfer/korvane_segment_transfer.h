#pragma once

#include "transfer/korvane_segment_plan.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace korvane {

// Gives the bytes of one storage object, refusing one longer than the byte count.
using KorvaneSegmentFetch =
    std::function<QFuture<QByteArray>(const QString &storagePath, qint64 byteCount)>;

// Rebuilds a package stored in segments. Segments go one after another in plan order; each is
// taken from the verified cache when its cached copy still has the right length and digest,
// else fetched, checked and cached. The joined file reaches the output path only once its
// whole length and digest match the plan.
class KorvaneSegmentTransfer
{
public:
    // `cacheFolder` is the "verified-segments-v2" folder; `requireCurrent` throws when the
    // work that started the download is no longer current and is called at the start, before
    // each segment, after each fetch and after the join. Continuations run on `context`'s
    // thread. Gives the output file. On failure the output is untouched and no
    // "segment-rebuild-" folder is left; segments already cached stay.
    static QFuture<QString> download(QObject *context, const QString &cacheFolder,
        KorvaneSegmentFetch fetch, const QString &outputFile, const KorvaneSegmentPlan &plan,
        std::function<void()> requireCurrent);

    // The project's folder in the cache: SHA-256 of owner id, a line feed and project id.
    static QString projectFolderName(const QString &ownerId, const QString &projectId);
};

} // namespace korvane
