// The sibling launches' bridge over a real bridge folder: the "busy" receipt written beside the
// request and read back with the request's file, and nothing for a request that cannot be read.
#include "bridge/store/viewer_tarnel_bridge_store.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"
#include "sync/page/viewer_sibling_launch_bridge.h"

#include "platform/channel_messenger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::viewer_sibling_launch_bridge_test {
namespace {

using namespace Qt::StringLiterals;

TEST(ViewerSiblingLaunchBridge, WritesAndReadsBackTheReceiptOfARequest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The canonical path, since a temporary folder may lie behind a symbolic link and the
    // receipt's request path is compared below letter by letter.
    const QString appData = QFileInfo(dir.path()).canonicalFilePath();
    const ViewerTarnelBridgeStore store(AppPaths(PathPolicy::portable(), appData));
    store.initialize();
    const QString request =
        store.requests() + u'/' + QString::fromLatin1(testing::kTarnelRequestId) + u".json"_s;
    QFile file(request);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(testing::TarnelRequestBuilder::valid("sync").text()));
    file.close();

    // Runs each task at once on the calling thread, so the test needs no platform thread.
    ChannelMessenger messenger([](ChannelMessenger::Task task) { task(); });
    ViewerSiblingLaunchBridge bridge(messenger, store, {});
    // A readable request without a receipt is a normal state: the result is empty, not an error.
    QFuture<std::optional<SiblingLaunchReceipt>> none = bridge.readReceipt(request);
    EXPECT_EQ(none.result(), std::nullopt);

    QFuture<void> written =
        bridge.writeReceipt(request, Json{ { "status", "pending" }, { "code", "busy" } });
    written.waitForFinished();
    const std::optional<SiblingLaunchReceipt> read = bridge.readReceipt(request).result();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestFile, request);
    // The caller gave just status and code. The bridge puts the schema version and the request's
    // id in front of them, and the order of the keys is part of the comparison.
    EXPECT_EQ(writeJson(read->receipt),
        std::string("{\"schemaVersion\":1,\"requestId\":\"") + testing::kTarnelRequestId
            + "\",\"status\":\"pending\",\"code\":\"busy\"}");

    // The name has the form of a request but no such file exists. Writing has to fail, and the
    // listing by prefix shows that no receipt or partial file was left.
    const QString missing = store.requests() + u"/00000000-0000-4000-8000-000000000000.json"_s;
    EXPECT_ANY_THROW(bridge.writeReceipt(missing, Json::object()).waitForFinished());
    EXPECT_TRUE(QDir(store.requests()).entryList({ u"00000000*"_s }).isEmpty());
}

} // namespace
} // namespace korvane::viewer_sibling_launch_bridge_test
