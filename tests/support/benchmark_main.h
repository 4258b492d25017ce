#pragma once

// The start every benchmark program shares.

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

// The program's argument `index` as a count of at least 1, or `fallback` when it is not given.
inline int countArgument(int argc, char **argv, int index, int fallback)
{
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

} // namespace korvane::testing
