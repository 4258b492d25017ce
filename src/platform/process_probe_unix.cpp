#include "platform/process_probe.h"

#include <cerrno>
#include <limits>
#include <signal.h>
#include <sys/types.h>

namespace korvane {

bool processMayBeRunning(qint64 processId)
{
    // kill() with 0 or a negative id addresses process groups, never one process.
    if (processId <= 0 || processId > std::numeric_limits<pid_t>::max()) {
        return true;
    }
    if (::kill(static_cast<pid_t>(processId), 0) == 0) {
        return true;
    }
    return errno != ESRCH; // EPERM: it runs under another user
}

} // namespace korvane
