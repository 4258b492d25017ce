#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace korvane {

class TarnelIconCatalogController;
class TarnelIconCatalogScope;

// How the host gets its live catalog. Without a factory the screens keep the fallback
// controller, which never installs anything (tests, and builds that must stay offline).
struct ViewerIconCatalogHostInputs
{
    std::function<std::unique_ptr<TarnelIconCatalogController>()> makeController;
    std::chrono::milliseconds pollInterval = std::chrono::seconds(300);
    bool resumed = true; // the app's lifecycle state at start

    // The running program's catalog: the build's HTTPS endpoint, cached in
    // "KorvaneViewerDev/tarnel-icon-catalog-v1" under `applicationSupportDir` (no cache without
    // it).
    static ViewerIconCatalogHostInputs live(const std::optional<QString> &applicationSupportDir);
};

// The per-user application-support folder the platform gives, or none.
std::optional<QString> viewerApplicationSupportDir();

// Keeps the icon catalog current for the screens below it and publishes it to them through a
// TarnelIconCatalogScope: the fallback controller until the live one exists, then the live
// one. The live catalog loads its cache, then refreshes at start, whenever the app becomes
// resumed, and every poll interval while it stays resumed.
class ViewerIconCatalogHost : public QWidget
{
public:
    // Takes ownership of `child`.
    explicit ViewerIconCatalogHost(
        QWidget *child, ViewerIconCatalogHostInputs inputs = {}, QWidget *parent = nullptr);
    ~ViewerIconCatalogHost() override;

    QWidget *child() const { return m_child; }
    TarnelIconCatalogScope *scope() const { return m_scope; }
    // The controller the screens see now.
    TarnelIconCatalogController *controller() const;
    TarnelIconCatalogController *fallbackController() const { return m_fallback.get(); }
    bool isPolling() const;
    const QTimer *pollTimer() const { return m_pollTimer; }

    // The app's lifecycle moved; `resumed` says whether it is resumed now.
    void appLifecycleChanged(bool resumed);

private:
    void start();
    void release();
    void startPolling();

    QWidget *m_child;
    ViewerIconCatalogHostInputs m_inputs;
    TarnelIconCatalogScope *m_scope;
    std::unique_ptr<TarnelIconCatalogController> m_fallback;
    std::unique_ptr<TarnelIconCatalogController> m_live;
    QTimer *m_pollTimer;
    bool m_resumed;
    quint64 m_startGeneration = 0;
};

} // namespace korvane
