#pragma once

#include <QString>

namespace korvane::testing {

// Folder for files tests leave for people to look at (gallery PNGs): the build folder's
// "test-output", or the system temporary folder when run outside ctest.
QString testOutputDir(const QString &subfolder = QString());

} // namespace korvane::testing
