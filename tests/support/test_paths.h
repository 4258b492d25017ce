#pragma once

#include <QString>

namespace korvane::testing {

// Folder for files tests leave for people to look at (gallery PNGs): KORVANE_TEST_OUTPUT when
// set, else the build folder's "test-output".
QString testOutputDir(const QString &subfolder = QString());

} // namespace korvane::testing
