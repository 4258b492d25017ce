#include "platform/app_paths.h"

#include <QProcessEnvironment>

namespace korvane {

// The app reads LOCALAPPDATA itself rather than asking the shell for the known folder: when
// the variable is missing, per-user files are not written (or go to the temporary folder).
AppPaths AppPaths::system()
{
    return fromWindowsEnvironment(QProcessEnvironment::systemEnvironment());
}

} // namespace korvane
