#pragma once

#include "base/background_work.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "host/core/sibling_hand_off.h"
#include "host_window_fixture.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace korvane::testing {

// A bridge folder in a temporary folder, and a host window of its own whose channels hand
// launches over a messenger on the application's event loop.
class BridgeFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        appData = QDir(dir.path()).canonicalPath();
        requests = appData + QStringLiteral("/Ostrel/TarnelKorvane/dev/requests");
        makeStore().initialize();
    }

    ViewerTarnelBridgeStore makeStore() const
    {
        return ViewerTarnelBridgeStore(AppPaths(PathPolicy::portable(), appData));
    }

    // A request file under its own id: a valid one, or an empty one (refused as too large).
    QString request(int number, bool valid = true)
    {
        const std::string id = tarnelRoomId(number);
        const QString path = requests + u'/' + QString::fromStdString(id) + QStringLiteral(".json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (valid) {
            file.write(QByteArray::fromStdString(
                TarnelRequestBuilder::valid("sync").with("requestId", id).text()));
        }
        return path;
    }

    // Another process hands the running window a launch.
    void handOff(const QString &path, bool background)
    {
        const std::vector<std::uint8_t> bytes = encodeHandOff({ path.toStdString(), background });
        ASSERT_TRUE(host.receiveHandOff(handOffTag, bytes.data(), bytes.size()));
    }

    // Lets the calls in flight and the reads off the UI thread end.
    void settle()
    {
        for (int round = 0; round < 5; ++round) {
            korvane::backgroundPool()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    QString appData;
    QString requests;
    ChannelMessenger messenger{ eventLoopPoster() };
    CountingHostWindow window;
    HostChannels host{ messenger, window };
};

} // namespace korvane::testing
