// "bind", "health" and "unbind" through the request service, the real cloud service and the
// gateway's live-structure function: the record follows the link's health, and the link ends
// disconnected.
#include "bridge/service/viewer_tarnel_bridge_run.h"
#include "bridge/service/viewer_tarnel_bridge_service.h"
#include "bridge/service/viewer_tarnel_live_link.h"
#include "cloud/cloud_await.h"
#include "cloud/cloud_client_machine.h"
#include "cloud/cloud_server_seeds.h"
#include "platform/app_paths.h"
#include "support/tarnel_request_builder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace korvane::viewer_tarnel_live_link_end_to_end_test {
namespace {

using namespace korvane::testing;
using namespace Qt::StringLiterals;

// The base class is built first, so start() and the home directory are ready for the members here.
// The service keeps a plain pointer to the cloud, so `cloud` has to be declared before it and is
// destroyed after it.
struct LinkMachine : ClientMachine
{
    std::unique_ptr<ViewerCloudService> cloud = start();
    QString appData = QDir(home.path()).canonicalPath();
    ViewerTarnelBridgeStore store{ AppPaths(PathPolicy::portable(), appData) };
    ViewerTarnelBridgeService service{ store, cloud.get(), {},
        std::make_shared<ViewerTarnelLiveLinkActions>(
            [this](const QString &action, const QString &companyId, const QString &ownerId,
                const QString &projectId, const QString &sourceProjectId,
                const ViewerStructureConnectionOptions &options) {
                return ViewerStructureGateway(*cloud).connection(
                    action, companyId, ownerId, projectId, sourceProjectId, options);
            }) };
    int number = 0;

    LinkMachine()
    {
        // The project is put on the server before the account signs in, and the record comes last
        // because it needs an initialized store. Its account id is that of the signed-in user, as
        // the link can be switched only by the record's owner.
        seedRevision(server, userId, u"hisa"_s, u"Hiša"_s, 'a');
        await(cloud->signIn(kEmail, kPassword));
        store.initialize();
        Json record = Json::object();
        record["connectionId"] = kTarnelConnectionId;
        record["companyId"] = kTarnelCompanyId;
        record["sourceProjectId"] = kTarnelProjectId;
        record["accountId"] = userId.toStdString();
        record["korvaneProjectId"] = "hisa";
        // Starts empty, so the two mappings found after "bind" can only have come from that
        // request.
        record["roomMappings"] = Json::object();
        record["initialNameMatching"] = false;
        store.saveGrants({ record });
    }

    Json handle(TarnelRequestBuilder request)
    {
        // Gives each request an id of its own, and so its own request and receipt files: the first
        // is number 501, the second 502.
        const std::string id = tarnelRoomId(++number + 500);
        const QString path = store.requests() + u'/' + QString::fromStdString(id) + u".json"_s;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(request.with("requestId", id).text()));
        // Closing writes out the buffered text before the service opens the same path.
        file.close();
        await(service.handle(path, true));
        QFile receipt(store.requests() + u'/' + QString::fromStdString(id) + u".receipt.json"_s);
        // A missing receipt comes back as null JSON, so the first check on its members fails and
        // no exception is thrown here.
        return receipt.open(QIODevice::ReadOnly) ? parseJson(receipt.readAll()) : Json();
    }
};

TEST(ViewerTarnelLiveLinkEndToEnd, BindHealthAndUnbindKeepTheRecordInStep)
{
    LinkMachine machine;
    const Json bound =
        machine.handle(TarnelRequestBuilder::valid("bind").with("sourceAttestation", "potrdilo"));
    ASSERT_TRUE(bound.contains("health")) << writeJson(bound);
    EXPECT_EQ(bound.at("korvaneProjectId"), "hisa");
    EXPECT_EQ(bound.at("readOnly"), false);
    EXPECT_EQ(bound.at("liveSync"), true);
    EXPECT_EQ(bound.at("roomMappings").size(), 2u); // both rooms, as "tarnel-" and their ids
    // A copy of the stored record, so it has to be read again after "unbind" to see the change.
    Json record = machine.store.grants().at(0);
    EXPECT_EQ(record.at("liveSync"), true);
    EXPECT_EQ(record.at("health"), bound.at("health"));
    EXPECT_EQ(record.at("roomMappings").size(), 2u);

    const Json health = machine.handle(TarnelRequestBuilder::valid("health"));
    EXPECT_EQ(health.at("status"), "synced");
    EXPECT_EQ(health.at("health").at("state"), bound.at("health").at("state"));

    // Switched off without the sibling's confirmation, the link waits for it.
    const Json waiting = machine.handle(TarnelRequestBuilder::valid("unbind"));
    // The request is carried out but not finished: the receipt stays "pending" with a code until a
    // second "unbind" brings the attestation.
    EXPECT_EQ(waiting.at("status"), "pending") << writeJson(waiting);
    EXPECT_EQ(waiting.at("code"), "disconnect_pending");

    const Json unbound =
        machine.handle(TarnelRequestBuilder::valid("unbind").with("sourceAttestation", "potrdilo"));
    EXPECT_EQ(unbound.at("status"), "synced") << writeJson(unbound);
    EXPECT_FALSE(unbound.contains("code"));
    EXPECT_EQ(unbound.at("liveSync"), false);
    record = machine.store.grants().at(0);
    EXPECT_EQ(record.at("liveSync"), false);
    // Ending the link keeps the record in the store, with live sync off and the last health in it.
    EXPECT_EQ(record.at("health").at("state"), "disconnected");
}

} // namespace
} // namespace korvane::viewer_tarnel_live_link_end_to_end_test
