/*
 * Builds the paths from the process environment by the portable rules.
 */
#include "platform/app_paths.h"

#include <QProcessEnvironment>

namespace korvane {

AppPaths AppPaths::system()
{
    return fromPortableEnvironment(QProcessEnvironment::systemEnvironment());
}

} // namespace korvane
