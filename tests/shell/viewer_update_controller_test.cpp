/*
 * Checks the update controller without a network: what it reports before a check has run, and how
 * download progress becomes a fraction. The check operation is a lambda that counts its calls and
 * answers at once.
 */
#include "shell/viewer_update_controller.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(UpdateControllerTest, StartsIdleWithTheAppsIdentity)
{
    // Shows that neither the constructor nor the getters start a check.
    int checks = 0;
    const QUrl manifest(QStringLiteral("https://updates.example/updates/viewer/dev/latest.json"));
    ViewerUpdateController controller(
        QStringLiteral("DEV"), { QStringLiteral("0.9.69"), 104 }, manifest, [&checks] {
            ++checks;
            // The future is already finished when it is returned, so result() below does not wait
            // and no event loop is needed.
            QPromise<ViewerUpdateCheckResult> promise;
            promise.start();
            promise.addResult(ViewerUpdateCheckResult{ ViewerUpdateCheckStatus::upToDate });
            promise.finish();
            return promise.future();
        });

    EXPECT_EQ(controller.channel(), QStringLiteral("DEV"));
    EXPECT_EQ(
        controller.installedVersion(), (ViewerInstalledVersion{ QStringLiteral("0.9.69"), 104 }));
    EXPECT_EQ(controller.manifestAddress(), manifest);
    EXPECT_EQ(controller.result(), ViewerUpdateCheckResult{});
    EXPECT_EQ(controller.result().status, ViewerUpdateCheckStatus::idle);
    EXPECT_FALSE(controller.result().checkTime.has_value());
    EXPECT_FALSE(controller.isCheckInFlight());
    EXPECT_EQ(controller.updateOffers(), 0);
    EXPECT_EQ(checks, 0) << "nothing is checked until someone asks";
    // Fatal, because calling an empty function would throw.
    ASSERT_TRUE(controller.checkOperation());
    EXPECT_EQ(controller.checkOperation()().result().status, ViewerUpdateCheckStatus::upToDate);
}

TEST(UpdateControllerTest, DownloadProgressFraction)
{
    // A total of zero or below gives 0, which also avoids a division by zero; otherwise the
    // quotient is held between 0 and 1, so 150 of 100 gives 1 and -3 of 100 gives 0.
    const std::pair<ViewerUpdateDownloadProgress, qreal> cases[] = {
        { { 0, 0 }, 0.0 },
        { { 5, -1 }, 0.0 },
        { { 25, 100 }, 0.25 },
        { { 150, 100 }, 1.0 },
        { { -3, 100 }, 0.0 },
    };
    for (const auto &[progress, fraction] : cases) {
        EXPECT_DOUBLE_EQ(progress.fraction(), fraction)
            << progress.received << "/" << progress.total;
    }
}

} // namespace
} // namespace korvane
