#pragma once

// The start every benchmark program shares.

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace korvane::testing {

// Benchmarks draw offscreen unless the environment names a platform. Call before the
// application object is made.
inline void drawOffscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The program's stores live in the user's folders: a benchmark keeps them in `folder`, a
// temporary one. Call before the application object is made.
inline void keepUserFoldersIn(const QString &folder)
{
    qputenv("LOCALAPPDATA", folder.toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
}

// The program's argument `index` as a count of at least 1, or `fallback` when it is not given.
inline int countArgument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

} // namespace korvane::testing
