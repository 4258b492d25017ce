/*
 * Checks when a holder widget releases the cloud service it was given: on the detached state, on
 * being handed another service, or on its own end, and once per service. A fake service counts the
 * releases and can be told to fail them. The holder reacts to a lifecycle object shared by the
 * whole process, so tests change the state there and not on the holder.
 */
#include "fake_cloud_service.h"

#include "cloud/viewer_cloud_configuration.h"
#include "cloud/viewer_cloud_service.h"
#include "shell/viewer_app_lifecycle.h"
#include "shell/viewer_cloud_lifetime.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace korvane {
namespace {

using testing::FakeCloudService;

// Puts the shared lifecycle back to resumed, so a test that ended in detached does not pass that
// state on to the next one.
class CloudLifetimeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::resumed);
    }
};

TEST_F(CloudLifetimeTest, DetachReleasesTheServiceOnceThoughItsReleaseFails)
{
    // A failing release counts as well: it must neither escape from the holder nor lead to a
    // second try.
    for (bool failRelease : { false, true }) {
        SCOPED_TRACE(failRelease ? "failing release" : "clean release");
        FakeCloudService service(failRelease);
        {
            ViewerCloudLifetime holder(&service, new QWidget);
            auto *lifecycle = ViewerAppLifecycle::instance();
            for (auto state : { ViewerAppLifecycleState::inactive, ViewerAppLifecycleState::hidden,
                     ViewerAppLifecycleState::paused }) {
                lifecycle->setState(state);
            }
            EXPECT_EQ(service.releases(), 0) << "only detaching releases the service";
            lifecycle->setState(ViewerAppLifecycleState::detached);
            EXPECT_TRUE(service.isDisposed());
            EXPECT_EQ(service.releases(), 1);
        }
        // The holder goes away too: the service's dispose does nothing a second time.
        EXPECT_EQ(service.releases(), 1);
        // The second round has to start from resumed as the first one did, and TearDown runs only
        // after both.
        ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::resumed);
    }
}

TEST_F(CloudLifetimeTest, GoingAwayEndsThePageBeforeTheServiceIsReleased)
{
    FakeCloudService service;
    // Stays empty if the page never ends, and an empty optional is not equal to false. The check
    // below therefore fails both for a missing signal and for a service released too early.
    std::optional<bool> disposedWhenThePageEnded;
    {
        ViewerCloudLifetime holder(&service, new QWidget);
        QObject::connect(holder.child(), &QObject::destroyed,
            [&] { disposedWhenThePageEnded = service.isDisposed(); });
    }
    EXPECT_EQ(disposedWhenThePageEnded, false);
    EXPECT_EQ(service.releases(), 1);
}

TEST_F(CloudLifetimeTest, AnotherServiceReleasesTheOldOneAndGoingAwayTheNewOne)
{
    FakeCloudService first;
    // Its release fails, so this also covers a failure while the holder is being destroyed.
    FakeCloudService second(true);
    {
        ViewerCloudLifetime holder(&first, new QWidget);
        holder.setCloudService(&first);
        EXPECT_EQ(first.releases(), 0) << "the same service again is no change";
        holder.setCloudService(&second);
        // The old service is released during the change itself, not later when the holder goes
        // away.
        EXPECT_EQ(first.releases(), 1);
        EXPECT_EQ(second.releases(), 0);
        EXPECT_EQ(holder.cloudService(), &second);
    }
    EXPECT_EQ(second.releases(), 1);
}

TEST_F(CloudLifetimeTest, WithoutCloudThereIsNothingToRelease)
{
    EXPECT_EQ(ViewerCloudConfiguration::initializeIfConfigured(), nullptr);
    auto *page = new QWidget;
    ViewerCloudLifetime holder(nullptr, page);
    // Detaching with no service must simply do nothing, and the page stays in place.
    ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::detached);
    EXPECT_EQ(holder.cloudService(), nullptr);
    EXPECT_EQ(holder.child(), page);
    EXPECT_EQ(page->parentWidget(), &holder);
}

TEST_F(CloudLifetimeTest, ADeletedServiceIsNotTouched)
{
    auto *service = new FakeCloudService;
    ViewerCloudLifetime holder(service, new QWidget);
    delete service; // the entry point owns it and may let it go first on the way out
    // The holder notices the deletion by itself: its pointer reads as null, so the detach that
    // follows, and its own end, have nothing to call.
    EXPECT_EQ(holder.cloudService(), nullptr);
    ViewerAppLifecycle::instance()->setState(ViewerAppLifecycleState::detached);
}

} // namespace
} // namespace korvane
