#pragma once

#include "cloud/library/viewer_cloud_project.h"
#include "shell/page/viewer_recent_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

// Records of the home screen's tests, built in code.
namespace korvane::home_testing {

inline const QString kOwner = QStringLiteral("7b6f2c1e-3d4a-4b5c-8d9e-0f1a2b3c4d5e");

// A listed cloud project of `kOwner`, its latest revision updated `minutes` after a fixed time.
inline ViewerCloudProject cloudProject(const QString &id, const QString &name, int minutes = 0)
{
    ViewerCloudProject project;
    project.projectId = id;
    project.projectName = name;
    project.latestBackup.userId = kOwner;
    project.latestBackup.projectId = id;
    project.latestBackup.projectName = name;
    project.latestBackup.projectUpdatedAt = Instant::fromDateTime(
        QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC).addSecs(minutes * 60));
    project.backups = { project.latestBackup };
    return project;
}

// A JPEG of the given colour and size.
QByteArray jpegOf(const QColor &colour, const QSize &size = QSize(720, 405));

// The home screen's widget tests: the app's theme, no animations, and at the end the test's
// widgets dropped before the pool's work is waited for.
class HomeWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Deletes the test's widgets.
    virtual void dropWidgets() { }
};

} // namespace korvane::home_testing
