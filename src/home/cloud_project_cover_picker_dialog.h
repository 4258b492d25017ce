#pragma once

#include "look/viewer_modal_dialog.h"
#include "model/viewer_project_package.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane {

// What the owner picked: a capture as the cover, or the first photo again (`reset`).
struct ProjectCoverChoice
{
    std::optional<QString> captureId;
    bool reset = false;

    bool operator==(const ProjectCoverChoice &) const = default;
};

// Shows the picker over `parent` and ends with the choice, or none when it was cancelled.
using CloudProjectCoverPicker = std::function<QFuture<std::optional<ProjectCoverChoice>>(
    QWidget *parent, const QString &projectName, const QList<ViewerCapture> &candidates,
    const std::optional<QString> &markedCaptureId)>;

// The modal picker of a cloud project's cover: one tile per candidate photo in a scrolling
// grid (the photo decoded small on a worker, filling the tile, or a broken-image mark when it
// cannot be shown; a caption below), the marked capture checked; a click on a tile closes it
// with that capture, "Uporabi prvo fotografijo" with the reset and "Prekliči" without a choice.
class CloudProjectCoverPickerDialog : public ViewerModalDialog
{
public:
    CloudProjectCoverPickerDialog(const QString &projectName,
        const QList<ViewerCapture> &candidates, const std::optional<QString> &markedCaptureId,
        QWidget *parent = nullptr);

    // Set when the dialog closed with a choice.
    const std::optional<ProjectCoverChoice> &choice() const { return m_choice; }
    // Every tile has its picture or its placeholder.
    bool areTilesSettled() const;

private:
    void choose(const ProjectCoverChoice &choice);

    std::optional<ProjectCoverChoice> m_choice;
};

// The picker dialog over `parent`'s window; it deletes itself when closed.
QFuture<std::optional<ProjectCoverChoice>> showCloudProjectCoverPicker(QWidget *parent,
    const QString &projectName, const QList<ViewerCapture> &candidates,
    const std::optional<QString> &markedCaptureId);

} // namespace korvane
