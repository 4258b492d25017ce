#include "bridge/page_tarnel_link.h"
#include "bridge/windows_tarnel_bridge.h"
#include "host/sibling_hand_off.h"
#include "host_window_fixture.h"
#include "platform/app_paths.h"
#include "support/event_waits.h"
#include "support/tarnel_request_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::page_tarnel_link_test {

using namespace Qt::StringLiterals;
using testing::TarnelRequestBuilder;

// The link over a host window of its own and a bridge folder in a temporary folder.
class PageTarnelLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        appData = QDir(dir.path()).canonicalPath();
        requests = appData + u"/Ostrel/TarnelKorvane/dev/requests"_s;
        makeStore().initialize();
    }

    ViewerTarnelBridgeStore makeStore() const
    {
        return ViewerTarnelBridgeStore(AppPaths(PathPolicy::portable(), appData));
    }

    // A request file under its own id: a valid one, or an empty one (refused as too large).
    QString request(int number, bool valid)
    {
        const std::string id = testing::tarnelRoomId(number);
        const QString path = requests + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (valid) {
            file.write(QByteArray::fromStdString(
                TarnelRequestBuilder::valid("sync").with("requestId", id).text()));
        }
        return path;
    }
    QStringList receipts() const
    {
        return QDir(requests).entryList({ u"*.receipt.json"_s }, QDir::Files, QDir::Name);
    }
    void handOff(const QString &path, bool background)
    {
        const std::vector<std::uint8_t> bytes = encodeHandOff({ path.toStdString(), background });
        ASSERT_TRUE(host.receiveHandOff(handOffTag, bytes.data(), bytes.size()));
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
    // Lets the calls in flight and the reads off the UI thread end.
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    QString appData;
    QString requests;
    ChannelMessenger messenger{ testing::eventLoopPoster() };
    testing::CountingHostWindow window;
    HostChannels host{ messenger, window };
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
