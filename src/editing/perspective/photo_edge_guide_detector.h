#pragma once

#include "base/background_outcome.h"
#include "editing/perspective/photo_edge_guide.h"

#include <QByteArray>
#include <QFuture>

#include <optional>

namespace korvane {

// Snaps a roughly placed edge guide onto the clear straight edge beside it.
class PhotoEdgeGuideDetector
{
public:
    virtual ~PhotoEdgeGuideDetector() = default;

    // The snapped guide (same axis), or none when no clear edge runs along it. Fails with
    // the guide's FormatException, or "Fotografije ni mogoče prebrati." for a photo whose
    // header does not decode.
    virtual QFuture<BackgroundOutcome<std::optional<PhotoEdgeGuide>>> detect(
        const PhotoEdgeGuide &guide, const QByteArray &photoBytes) const = 0;
};

// Looks in a narrow band along the guide in a copy of the photo at most 1200 px on its
// longer side (a single edge must be found to the pixel). Decoding and the search run on a
// background worker; the object has no state.
class LocalPhotoEdgeGuideDetector : public PhotoEdgeGuideDetector
{
public:
    QFuture<BackgroundOutcome<std::optional<PhotoEdgeGuide>>> detect(
        const PhotoEdgeGuide &guide, const QByteArray &photoBytes) const override;

    // What the worker runs.
    static std::optional<PhotoEdgeGuide> detectNow(
        const PhotoEdgeGuide &guide, const QByteArray &photoBytes);
};

} // namespace korvane
