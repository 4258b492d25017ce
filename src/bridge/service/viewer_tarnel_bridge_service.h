#pragma once

#include "base/json.h"
#include "bridge/service/viewer_tarnel_connection_choice.h"
#include "bridge/store/viewer_tarnel_bridge_result.h"
#include "bridge/store/viewer_tarnel_bridge_store.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerCloudGateway;
class ViewerTarnelBridgeActions;
class ViewerTarnelBridgeRun;

// Carries out the sibling program's requests, one at a time in the order `handle` was called:
// a run waiting for a dialog or the page holds every later one, and a failed run never blocks
// the next. Each run reads its request from the bridge folder, answers "capabilities" itself,
// and for every other action needs the cloud and a signed-in account, which it watches while
// the action runs (ViewerTarnelBridgeRun); the actions themselves are the handlers of
// ViewerTarnelBridgeActions. Every request that was read gets exactly one receipt: the
// handler's on success, else its failure's code and message ("error" for a final code,
// "pending" otherwise; any failure that is not the link's own as "pending" / "cloud_unavailable"
// without its text). A request that cannot be read is answered by the store's rejection.
//
// The page owns the service and gives it three operations of its own (an empty one answers
// "not available": the dialog "busy", the opening "project_unavailable", a project always
// busy). Lives on the UI thread; the store's blocking work runs off it.
class ViewerTarnelBridgeService : public QObject
{
public:
    // A package published for the link is 1 byte to 1 GiB.
    static constexpr qint64 kMaxArtifactBytes = 1073741824;

    using ChooseConnection = std::function<QFuture<std::optional<ViewerTarnelConnectionChoice>>(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects)>;
    using OpenRoom = std::function<QFuture<void>(const ViewerTarnelBridgeResult &result)>;
    using IsProjectBusy = std::function<bool(const QString &projectId)>;

    struct PageOperations
    {
        // Shows the connection dialog over the page; none when it was closed without a
        // choice. Fails "busy" when the page cannot show it.
        ChooseConnection chooseConnection;
        // Opens the linked project and room in the page.
        OpenRoom openRoom;
        // The page must not be disturbed, or an open tab of the project has unsaved or
        // unpublished edits.
        IsProjectBusy isProjectBusy;
    };

    // `cloud` is none without a configured cloud; `actions` none runs no action touching a
    // link (each answered "cloud_unavailable").
    ViewerTarnelBridgeService(ViewerTarnelBridgeStore store, ViewerCloudGateway *cloud,
        PageOperations page, std::shared_ptr<ViewerTarnelBridgeActions> actions,
        QObject *parent = nullptr);
    ~ViewerTarnelBridgeService() override;

    // Queues one run for the request file at `path`; the future is that run's. It ends
    // normally whenever the answer could be written and fails only when writing the answer
    // (the receipt, or the rejection of an unreadable request) failed. `onLocalCapabilities`
    // runs, before the receipt is written, only for a "capabilities" request.
    QFuture<void> handle(
        const QString &path, bool background, std::function<void()> onLocalCapabilities = {});

    // Throws "package_limit" unless 1 <= `bytes` <= kMaxArtifactBytes.
    static void checkArtifactSize(qint64 bytes);

    const ViewerTarnelBridgeStore &store() const { return m_store; }
    ViewerCloudGateway *cloud() const { return m_cloud; }

    // The page's operations, for the handlers.
    QFuture<std::optional<ViewerTarnelConnectionChoice>> chooseConnection(
        const ViewerTarnelRequest &request, const QList<ViewerCloudProject> &projects);
    QFuture<void> openRoom(const ViewerTarnelBridgeResult &result);
    bool isProjectBusy(const QString &projectId) const;

    // The store's writes off the UI thread, for the handlers: the request's receipt with
    // `members` after "schemaVersion" and "requestId", and the whole list of records.
    QFuture<void> writeReceipt(const ViewerTarnelEnvelope &envelope, const Json &members) const;
    QFuture<void> saveGrants(const QList<Json> &records) const;

private:
    struct Handling;

    void process(const std::shared_ptr<Handling> &handling);
    QFuture<void> carryOut(const std::shared_ptr<Handling> &handling);
    QFuture<void> dispatch(const std::shared_ptr<ViewerTarnelBridgeRun> &run);
    void answerFailure(const std::shared_ptr<Handling> &handling, std::exception_ptr failure);
    void reject(const std::shared_ptr<Handling> &handling, std::exception_ptr failure);
    void end(const std::shared_ptr<Handling> &handling, std::exception_ptr failure = {});
    // Ends `handling` once `written` has, with its failure.
    void endWhenWritten(const std::shared_ptr<Handling> &handling, const QFuture<void> &written);

    ViewerTarnelBridgeStore m_store;
    QPointer<ViewerCloudGateway> m_cloud;
    PageOperations m_page;
    std::shared_ptr<ViewerTarnelBridgeActions> m_actions;
    QFuture<void> m_queue;
};

} // namespace korvane
