/*
 * Drives the icon catalog host through start, pause, resume and polling, and checks which
 * controller a widget tree finds. HostFixture gives the host a factory that builds a live
 * controller over a fake transport, and keeps a raw pointer to that transport so that a test can
 * count and answer requests by hand. Tests wait with waitUntil or pump the event loop before
 * counting, since a request need not be there when the call returns. A host built without inputs
 * has no such factory and stays on its fallback controller.
 */
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"

#include "icon_catalog_fixture.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

// A host whose live controllers read from fake transports, without a cache.
struct HostFixture
{
    explicit HostFixture(
        bool resumed = true, std::chrono::milliseconds poll = std::chrono::seconds(300))
    {
        ViewerIconCatalogHostInputs inputs;
        inputs.resumed = resumed;
        inputs.pollInterval = poll;
        // The lambda writes to this fixture, so the fixture must stay at the same address for as
        // long as the host may call it.
        inputs.makeController = [this] {
            auto owned = std::make_unique<FakeIconTransport>();
            transport = owned.get();
            return std::make_unique<TarnelIconCatalogController>(std::move(owned), std::nullopt);
        };
        child = new QWidget;
        host = std::make_unique<ViewerIconCatalogHost>(child, inputs);
    }

    // Requests made so far (answered or open).
    int requests() const { return transport->answered + int(transport->requests.size()); }
    void answerAll()
    {
        // The loop relies on answer() taking the request off the list; a request made while
        // answering is answered too.
        while (!transport->requests.isEmpty()) {
            transport->answer(TarnelIconCatalogRead::unchanged());
        }
        QCoreApplication::processEvents();
    }

    // Not owned: it belongs to the controller, so it is valid only while that lives, and it stays
    // null until the factory has run.
    FakeIconTransport *transport = nullptr;
    QWidget *child = nullptr;
    std::unique_ptr<ViewerIconCatalogHost> host;
};

} // namespace

TEST(ViewerIconCatalogHost, PublishesTheLiveControllerAndFetchesAtStart)
{
    HostFixture fixture;
    EXPECT_EQ(TarnelIconCatalogScope::maybeOf(fixture.child), fixture.host->controller());
    EXPECT_NE(fixture.host->controller(), fixture.host->fallbackController());
    ASSERT_TRUE(waitUntil([&] { return fixture.requests() == 1; }));
    EXPECT_TRUE(fixture.host->isPolling());
    EXPECT_EQ(fixture.host->pollTimer()->interval(), 300000);
}

TEST(ViewerIconCatalogHost, FetchesOnResumeAndNeverWhilePaused)
{
    HostFixture fixture(false);
    // Started paused: the cache loads, nothing is fetched, nothing polls.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents(); // the cache step passes
    }
    EXPECT_EQ(fixture.requests(), 0);
    EXPECT_FALSE(fixture.host->isPolling());

    fixture.host->appLifecycleChanged(true);
    ASSERT_TRUE(waitUntil([&] { return fixture.requests() == 1; }));
    EXPECT_TRUE(fixture.host->isPolling());
    fixture.answerAll();

    fixture.host->appLifecycleChanged(false);
    EXPECT_FALSE(fixture.host->isPolling());
    fixture.host->appLifecycleChanged(true); // resumed again: at once, with a fresh period
    ASSERT_TRUE(waitUntil([&] { return fixture.requests() == 2; }));
    EXPECT_TRUE(fixture.host->isPolling());
    // With a period of 300000 ms, more than 290000 left shows that resuming started a full period,
    // with up to 10 s of slack for a slow run.
    EXPECT_GT(fixture.host->pollTimer()->remainingTime(), 290000);
}

TEST(ViewerIconCatalogHost, PollsWhileResumed)
{
    // At 1 ms the second request is expected from the timer, since the test makes no lifecycle
    // change.
    HostFixture fixture(true, std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return fixture.requests() >= 1; }));
    fixture.answerAll();
    EXPECT_TRUE(waitUntil([&] { return fixture.requests() >= 2; }));
}

TEST(ViewerIconCatalogHost, OfflineHostKeepsTheFallback)
{
    auto *child = new QWidget;
    ViewerIconCatalogHost host(child);
    EXPECT_EQ(TarnelIconCatalogScope::maybeOf(child), host.fallbackController());
    EXPECT_EQ(host.controller()->resolve(QStringLiteral("room.kitchen")).state,
        TarnelIconResolutionState::unavailable);
    host.appLifecycleChanged(true);
    EXPECT_FALSE(host.isPolling());
}

TEST(ViewerIconCatalogHost, WidgetsFollowThePublishedCatalog)
{
    HostFixture fixture;
    // The follower is given a descendant of the host's child widget, so it has to find the
    // controller through its ancestors.
    auto *screen = new QWidget(fixture.child);
    int updates = 0;
    auto *follower = new TarnelIconCatalogFollower(screen, [&] { ++updates; });
    EXPECT_EQ(follower->controller(), fixture.host->controller());
    ASSERT_TRUE(waitUntil([&] { return fixture.requests() == 1; }));
    fixture.transport->answer(TarnelIconCatalogRead::document(catalogBytes(1)));
    EXPECT_TRUE(waitUntil([&] { return updates == 1; }));
}
