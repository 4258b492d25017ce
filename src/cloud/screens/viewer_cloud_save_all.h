#pragma once

#include "cloud/library/viewer_cloud_project.h"

#include <QList>
#include <QObject>

namespace korvane {

// What the cloud dialog offers beside its list when the window can save every listed project
// into a folder on this computer at once. The home library gives the program's one; the
// dialog only asks whether a run may start and hands over the projects as it lists them.
class ViewerCloudSaveAll : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // No run of the window's own holds it back now (none running, the page not busy).
    virtual bool isAvailable() const = 0;
    // Saves the projects, in the order given; does nothing when a run may not start.
    virtual void saveAll(const QList<ViewerCloudProject> &projects) = 0;

Q_SIGNALS:
    // `isAvailable` may give another answer now.
    void availabilityChanged();
};

} // namespace korvane
