#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace korvane {

// Whether the process with this id may still be running. Only a clear "no such process" from
// the system counts as gone: an id that is not a valid process id, a refused query or a probe
// that cannot run all count as running, so that nothing a live writer still holds is removed.
bool processMayBeRunning(qint64 processId);

// The Windows form asks `tasklist` (no shell) for one process id as a CSV table without header.
// These two rules are its whole reading; they are shared so that tests run them anywhere.
QStringList tasklistArguments(qint64 processId);
// True unless `tasklist` ended with 0 and its table has no line whose process-id column is the id.
bool tasklistShowsProcess(int exitCode, const QByteArray &standardOutput, qint64 processId);

} // namespace korvane
