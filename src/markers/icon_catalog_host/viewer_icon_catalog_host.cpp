/*
 * Runs the life of the live icon catalog and decides which controller the scope publishes. `start`
 * creates the live controller, publishes it and loads its cache; only when that load is delivered
 * do the first refresh and the poll timer follow. `release` undoes this in the opposite direction,
 * and the lifecycle handler pauses and resumes the polling. A generation number guards the delayed
 * step against a start or a destruction that came in between.
 */
#include "markers/icon_catalog_host/viewer_icon_catalog_host.h"

#include "base/async.h"
#include "base/files.h"
#include "markers/icon_catalog/tarnel_http_icon_catalog_transport.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

ViewerIconCatalogHostInputs ViewerIconCatalogHostInputs::live(
    const std::optional<QString> &applicationSupportDir)
{
    ViewerIconCatalogHostInputs inputs;
    // The folder is captured by value, since the factory runs later, when the host starts.
    inputs.makeController = [applicationSupportDir] {
        std::optional<TarnelIconCatalogCache> cache;
        if (applicationSupportDir) {
            cache.emplace(joinPath(*applicationSupportDir, QStringLiteral("KorvaneViewerDev"),
                QStringLiteral("tarnel-icon-catalog-v1")));
        }
        return std::make_unique<TarnelIconCatalogController>(
            std::make_unique<TarnelHttpIconCatalogTransport>(
                TarnelHttpIconCatalogTransport::buildEndpoint()),
            std::move(cache));
    };
    return inputs;
}

std::optional<QString> viewerApplicationSupportDir()
{
    // Qt's per-user data folder of the platform (Windows: the local application data,
    // elsewhere the XDG data home); the app's own folder goes inside it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty path becomes no value, which `live` takes as a catalog without a cache.
    return folder.isEmpty() ? std::nullopt : std::optional(folder);
}

// `m_resumed` reads the member `m_inputs`, not the parameter, which has been moved from by then;
// this relies on `m_inputs` being declared first.
ViewerIconCatalogHost::ViewerIconCatalogHost(
    QWidget *child, ViewerIconCatalogHostInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_inputs(std::move(inputs))
    , m_scope(new TarnelIconCatalogScope(child))
    , m_fallback(std::make_unique<TarnelIconCatalogController>(
          std::make_unique<OfflineIconTransport>(), std::nullopt))
    , m_pollTimer(new QTimer(this))
    , m_resumed(m_inputs.resumed)
{
    setObjectName(QStringLiteral("viewer-icon-catalog-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scope);
    // Published before `start`, which leaves it in place when there is no factory.
    m_scope->setController(m_fallback.get());
    m_pollTimer->setInterval(m_inputs.pollInterval);
    start();
}

ViewerIconCatalogHost::~ViewerIconCatalogHost()
{
    // Makes a cache load that is still under way fail the generation check when it is delivered.
    ++m_startGeneration;
    m_scope->setController(nullptr);
    release();
    m_fallback->dispose();
}

TarnelIconCatalogController *ViewerIconCatalogHost::controller() const
{
    return m_scope->controller();
}

bool ViewerIconCatalogHost::isPolling() const
{
    return m_pollTimer->isActive();
}

void ViewerIconCatalogHost::start()
{
    const quint64 generation = ++m_startGeneration;
    release();
    if (!m_inputs.makeController) {
        return; // offline: the screens keep the fallback controller
    }
    m_live = m_inputs.makeController();
    // Published before the cache is loaded, so followers are already connected when the cached
    // catalog arrives.
    m_scope->setController(m_live.get());
    TarnelIconCatalogController *live = m_live.get();
    deliverTo(this, m_live->loadCache(), [this, generation, live](bool) {
        if (generation != m_startGeneration || m_live.get() != live) {
            return; // a later start or the disposal overtook this one
        }
        // While the app is paused neither the refresh nor the polling begins;
        // `appLifecycleChanged` does both on resuming.
        if (m_resumed) {
            live->refresh();
        }
        startPolling();
    });
}

void ViewerIconCatalogHost::release()
{
    m_pollTimer->stop();
    // The timeout handler holds a plain pointer to the live controller, so it is cut off before
    // that controller goes.
    disconnect(m_pollTimer, nullptr, this, nullptr);
    if (m_live) {
        // The screens are moved to the fallback first, so that they no longer follow the live
        // controller when it is disposed.
        m_scope->setController(m_fallback.get());
        m_live->dispose();
        m_live.reset();
    }
}

void ViewerIconCatalogHost::startPolling()
{
    m_pollTimer->stop();
    // Drops the handler of an earlier call; otherwise two calls would give two refreshes per
    // timeout.
    disconnect(m_pollTimer, nullptr, this, nullptr);
    if (!m_resumed || !m_live) {
        return;
    }
    TarnelIconCatalogController *polled = m_live.get();
    connect(m_pollTimer, &QTimer::timeout, this, [this, polled] {
        if (m_resumed && m_live.get() == polled) {
            polled->refresh();
        }
    });
    m_pollTimer->start(); // a fresh period
}

void ViewerIconCatalogHost::appLifecycleChanged(bool resumed)
{
    // Recorded even without a live controller or with its cache still loading, because the load's
    // handler reads it later.
    m_resumed = resumed;
    if (!resumed) {
        m_pollTimer->stop();
        return;
    }
    if (m_live) {
        // Refreshes at once and restarts the period: with the default 300 s, the next poll comes
        // 300 s after resuming, however long the pause was.
        m_live->refresh();
        startPolling();
    }
}

} // namespace korvane
