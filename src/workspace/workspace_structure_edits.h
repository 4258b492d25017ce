#pragma once

#include "model/normalized_point.h"

#include <QFuture>
#include <QString>

#include <functional>

namespace korvane {

// The texts a published structure edit shows while it runs and when it has succeeded.
struct WorkspaceStructurePublishTexts
{
    QString progress;
    QString success;

    bool operator==(const WorkspaceStructurePublishTexts &) const = default;
};

// The page's structure edits of the open cloud project as the photo placement uses them: each
// edit is built from the displayed package by the structure editor and published as a new
// cloud revision. The default starts none: photos may never be reassigned and every start is
// refused without a word, so the edits below are never reached.
class WorkspaceStructureEdits
{
public:
    virtual ~WorkspaceStructureEdits();

    // Structure edits are possible on the open cloud project, no revision built from the
    // sibling-linked structure is being published and no folder archive change runs. The page's
    // own conditions (busy, pending review work) are checked by the caller.
    virtual bool allowsPhotoReassignment() const { return false; }

    // Whether an edit named `label` may start now; a refusal has said why in the status line.
    // `fromGrid` names edits offered by the grids and the photo commands.
    virtual bool canStartStructureEdit(const QString &label, bool fromGrid)
    {
        Q_UNUSED(label);
        Q_UNUSED(fromGrid);
        return false;
    }

    // Takes the scope of an edit now (tab, package and sign-in); the test tells later whether
    // that scope still holds.
    virtual std::function<bool()> captureScope()
    {
        return [] { return false; };
    }

    // Places, or moves, the photo-link marker of `photoId` on the floor plan at `point` and
    // publishes the result. The future fails with the editor's or the publisher's failure; a
    // conflict with a newer cloud head is reported by the publisher and ends it without one.
    virtual QFuture<void> linkCaptureToFloorPlan(const QString &floorPlanId,
        const NormalizedPoint &point, const QString &photoId,
        const WorkspaceStructurePublishTexts &texts)
    {
        Q_UNUSED(floorPlanId);
        Q_UNUSED(point);
        Q_UNUSED(photoId);
        Q_UNUSED(texts);
        return QtFuture::makeReadyFuture();
    }

    // Moves the photo (with its detail photos) to the measurement `targetId` of the floor plan
    // and publishes the result; fails as above.
    virtual QFuture<void> moveCaptureToMeasurement(const QString &targetId,
        const QString &floorPlanId, const QString &photoId,
        const WorkspaceStructurePublishTexts &texts)
    {
        Q_UNUSED(targetId);
        Q_UNUSED(floorPlanId);
        Q_UNUSED(photoId);
        Q_UNUSED(texts);
        return QtFuture::makeReadyFuture();
    }
};

} // namespace korvane
