#pragma once

#include <QFuture>

#include <memory>

namespace korvane {

class ViewerTarnelBridgeRun;
class ViewerTarnelBridgeService;

// The actions of the requests that touch a link, which the request service dispatches to once
// the request was read, the start account is known and watched and the connection records are
// read. Each handler writes its own success receipt through the service; what it raises, or
// the future it returns fails with, becomes the run's failure receipt. Called and ended on the
// UI thread. A group a handler does not carry out fails, so that the run answers
// "cloud_unavailable"; ViewerTarnelActionGroups gives each group its own handler.
class ViewerTarnelBridgeActions
{
public:
    virtual ~ViewerTarnelBridgeActions();

    // "connect" and "sync".
    virtual QFuture<void> connectOrSync(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run);
    // "bind", "unbind" and "health".
    virtual QFuture<void> liveLink(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run);
    // "open", a foreground request only.
    virtual QFuture<void> openReadOnly(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run);
    // "retarget", a foreground request only; checks `run->accountGuard()` after each wait.
    virtual QFuture<void> retarget(
        ViewerTarnelBridgeService &service, std::shared_ptr<ViewerTarnelBridgeRun> run);
};

} // namespace korvane
