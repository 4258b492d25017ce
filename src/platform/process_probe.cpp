/*
 * Builds the tasklist query for one process id and reads its CSV answer, counting a failed run as
 * a process that may still exist.
 */
#include "platform/process_probe.h"

namespace korvane {

QStringList tasklistArguments(qint64 processId)
{
    return { QStringLiteral("/FI"), QStringLiteral("PID eq ") + QString::number(processId),
        QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH") };
}

bool tasklistShowsProcess(int exitCode, const QByteArray &standardOutput, qint64 processId)
{
    if (exitCode != 0) {
        return true;
    }
    // The second column of a line: "image","pid",...
    const QByteArray column =
        QByteArrayLiteral("\",\"") + QByteArray::number(processId) + QByteArrayLiteral("\",");
    // The quotes around the number keep id 12 from matching 123 or 512.
    return standardOutput.contains(column);
}

} // namespace korvane
