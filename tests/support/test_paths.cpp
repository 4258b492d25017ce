/*
 * Picks the folder for files that tests leave behind, with the system's temporary folder as the
 * last resort.
 */
#include "support/test_paths.h"

#include <QDir>

namespace korvane::testing {

QString testOutputDir(const QString &subfolder)
{
    QString base = qEnvironmentVariable("KORVANE_TEST_OUTPUT");
#if defined(KORVANE_TEST_OUTPUT_DIR)
    if (base.isEmpty()) {
        base = QStringLiteral(KORVANE_TEST_OUTPUT_DIR);
    }
#endif
    if (base.isEmpty()) {
        base = QDir::tempPath() + QStringLiteral("/korvane-test-output");
    }
    const QString path = subfolder.isEmpty() ? base : base + QLatin1Char('/') + subfolder;
    // Creates missing parents too; an existing folder is fine.
    QDir().mkpath(path);
    return path;
}

} // namespace korvane::testing
