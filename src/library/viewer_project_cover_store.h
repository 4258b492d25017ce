#pragma once

#include "base/instant.h"
#include "base/mutation_queue.h"
#include "library/viewer_project_cover.h"
#include "shell/page/page_stores.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// One cover image per cloud project of each owner, under "project-covers-v1": a folder per
// owner (the SHA-256 of its id), and per project a metadata file and its JPEG, both named by
// the SHA-256 of owner id, U+0000 and project id; the JPEG's name also carries its own
// SHA-256. Every file is checked when read (size, hash, JPEG form and pixel size) and replaced
// through a temporary file, the old one set aside as ".bak" and restored should the last
// rename fail, so a damaged or half-written cover is never shown. Saves and removals run one
// at a time through the store's mutation queue; a load waits for those asked before it.
class ViewerProjectCoverStore : public PageProjectCoverStore
{
public:
    // A metadata file takes about 500 bytes.
    static constexpr qint64 kMaximumMetadataBytes = 16384;

    explicit ViewerProjectCoverStore(QString root);
    ~ViewerProjectCoverStore() override;

    const QString &root() const { return m_root; }

    // Fails at once, before anything is queued, with ViewerProjectCoverIdFailure for an unsafe
    // id and FormatException for a JPEG that is not a cover.
    QFuture<ViewerProjectCover> save(const QString &ownerId, const QString &projectId,
        const QString &captureId, const QByteArray &jpegBytes,
        std::optional<Instant> savedAt = std::nullopt) override;
    // The stored cover, or none when there is none or it fails any check.
    QFuture<std::optional<ViewerProjectCover>> load(
        const QString &ownerId, const QString &projectId) override;
    QFuture<void> remove(const QString &ownerId, const QString &projectId) override;

private:
    struct Place;
    Place placeOf(const QString &ownerId, const QString &projectId) const;

    QString m_root;
    MutationQueue m_mutations;
};

} // namespace korvane
