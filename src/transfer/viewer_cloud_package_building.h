#pragma once

#include "base/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// What the cloud package builders share: the capabilities a new project's package claims,
// and the write of a package file into a new owner-only temporary folder.

// The writer's capabilities without the floor-plan context: a new project holds no plans.
QStringList viewerNewProjectCapabilities();

// Creates an owner-only folder in the system's temporary folder named from `prefix`, runs
// `write` with the package file path `<folder>/<fileName>`, and returns that path. Any
// failure removes the folder with its contents (its own failures ignored) and passes the
// first failure on.
QString writeViewerPackageInNewFolder(const QString &prefix, const QString &fileName,
    const std::function<void(const QString &file)> &write);

// Deletes the folder holding `file` when its name starts with `prefix`; nothing else.
void removeViewerPackageFolder(const QString &file, const QString &prefix);

} // namespace korvane
