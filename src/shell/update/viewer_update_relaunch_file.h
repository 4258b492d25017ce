#pragma once

#include <QByteArray>
#include <QStringList>

namespace korvane {

// The relaunch file's JSON: "schemaVersion" 1, then "paths".
QByteArray relaunchFileContent(const QStringList &paths);

} // namespace korvane
