#pragma once

#include "model/viewer_project_package.h"

#include <QList>

#include <optional>

namespace korvane {

// The capture a project shows first when it is opened, reopened at a newer revision or
// recovered from a draft. The first rule that yields a capture wins:
// 1. the earliest floor plan;
// 2. the earliest photo named like a floor plan ("tloris", "floor plan", "floor-plan",
//    "floorplan" as whole words of its display and original file names);
// 3. the earliest plan-named photo ("plan" counts too) whose photo links lead to other photos,
//    preferring hubs that no other hub links to;
// 4. the first photo in folder order (see firstPhoto).
// None only for an empty list. A pure function of its inputs.
std::optional<ViewerCapture> selectInitialProjectCapture(
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders = {});

// The capture with the smallest sort order, the first of equal ones. `captures` is not empty.
const ViewerCapture &earliestCapture(const QList<ViewerCapture> &captures);

// The first capture of the first folder that holds any, walking the folder tree depth-first
// from the top with siblings in folder order (structure-managed folders first, by sort order,
// then by name) and leaving out the project root; within a folder by sort order, then by name.
// Without such a folder the first capture by name, sort order and id. `captures` is not empty.
const ViewerCapture &firstPhoto(
    const QList<ViewerCapture> &captures, const QList<KorvaneFolder> &folders);

} // namespace korvane
