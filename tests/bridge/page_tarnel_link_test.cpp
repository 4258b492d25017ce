#include "bridge/page/page_tarnel_link.h"
#include "bridge/windows_tarnel_bridge.h"
#include "bridge_folder_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace korvane::page_tarnel_link_test {

using namespace Qt::StringLiterals;

// The link over a host window of its own and a bridge folder in a temporary folder.
class PageTarnelLinkTest : public testing::BridgeFolderFixture
{
protected:
    QStringList receipts() const
    {
        return QDir(requests).entryList({ u"*.receipt.json"_s }, QDir::Files, QDir::Name);
    }
    std::unique_ptr<PageTarnelLink> link(std::optional<WindowsTarnelBridgeLaunch> start)
    {
        auto made = std::make_unique<PageTarnelLink>(
            messenger, std::move(start), [this] { return makeStore(); });
        made->createBridge();
        made->subscribe(
            [this](const WindowsTarnelBridgeLaunch &launch) { handled.append(launch); });
        return made;
    }
    QList<WindowsTarnelBridgeLaunch> handled;
};

TEST_F(PageTarnelLinkTest, ReadyLetsQueuedLaunchesInAndAnswersTheStartLaunch)
{
    const QString refused = request(1, false);
    const QString queuedRefused = request(2, false);
    const QString queuedValid = request(3, true);
    handOff(queuedRefused, true);
    handOff(queuedValid, true);
    const auto made = link(WindowsTarnelBridgeLaunch{ refused, false });
    settle();
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_EQ(window.shown, 0);

    made->ready();
    settle();
    EXPECT_TRUE(host.siblingRequests().isReady());
    EXPECT_EQ(handled,
        (QList<WindowsTarnelBridgeLaunch>{ { queuedRefused, true }, { queuedValid, true } }));
    EXPECT_EQ(window.shown, 0); // showing the window is for the page that carries a launch out
    // The two refused requests are answered; the valid one waits for the request service.
    EXPECT_EQ(receipts(),
        (QStringList{ QString::fromStdString(testing::tarnelRoomId(1)) + u".receipt.json"_s,
            QString::fromStdString(testing::tarnelRoomId(2)) + u".receipt.json"_s }));

    handOff(request(4, false), false);
    settle();
    EXPECT_EQ(handled.size(), 3);
    EXPECT_EQ(window.shown, 0);
    EXPECT_EQ(receipts().size(), 3);

    made->cancel();
    handOff(request(5, false), false);
    settle();
    EXPECT_EQ(handled.size(), 3);
    EXPECT_EQ(receipts().size(), 3);
}

} // namespace korvane::page_tarnel_link_test
