#pragma once

#include "base/instant.h"
#include "model/viewer_project_package.h"
#include "transfer/viewer_capture_move_plan.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace korvane {

// Works out what moving photos from one opened cloud project (the source) into another (the
// target) leaves in each: the photos that move (the selection and everything photo-linked to
// it), the folders, spaces and captures of both afterwards, and new ids or media names where
// the target would otherwise hold a clash. Pure and deterministic for one clock reading; every
// refusal is a FormatException whose message the user reads unchanged.
class ViewerCaptureMovePlanner
{
public:
    using Clock = std::function<Instant()>;

    static constexpr qsizetype kMaxTargetCaptures = 500;
    static constexpr qsizetype kMaxTargetFolders = 200;
    static constexpr qsizetype kMaxTargetSpaces = 1000;

    // The clock is read once per plan; the system clock when none is given.
    explicit ViewerCaptureMovePlanner(Clock now = {});

    // The selection (in its own order, repeats dropped) followed by every capture reachable
    // from it through photo links, followed both ways, in the order they were found.
    QStringList connectedCaptureIds(
        const QStringList &selection, const ViewerProjectPackage &source) const;

    ViewerCaptureMovePlan plan(const QStringList &selection, const ViewerProjectPackage &source,
        const ViewerProjectPackage &target, const std::optional<QString> &targetFolderId) const;

private:
    Clock m_now;
};

} // namespace korvane
