#pragma once

#include <QDateTime>
#include <QString>

namespace korvane {

// "yyyyMMdd-HHmmss" of a local time.
QString exportTimestamp(const QDateTime &localTime);

// Creates the run's own folder in `parent` (created with its ancestors first): the project
// stem cut to 100 units, " - Izvoz - " and the time stamp, else the same with "-2" … "-1000".
// Each candidate is created exclusively: any entry of that name, folder or file, moves on to
// the next, so a run never writes into a folder it did not make. Throws FileException
// "Mape za izvoz ni bilo mogoče ustvariti." when none can be made.
QString createUniqueExportFolder(
    const QString &parent, const QString &projectStem, const QDateTime &localTime);

} // namespace korvane
