#pragma once

#include "base/shared_future.h"
#include "markers/icon_catalog/tarnel_icon_catalog_cache.h"
#include "markers/tarnel_icon_catalog_snapshot.h"

#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

template <typename T>
class QPromise;

namespace korvane {

class TarnelIconCatalogTransport;
class TarnelIconCatalogPictures;

// Holds the icon catalog the running app uses. It starts empty (every lookup unavailable),
// installs the last verified catalog from its cache, and then only ever moves to catalogs of a
// higher revision that its transport delivers: each is accepted on a background worker,
// written to the cache and read back, installed, and announced with `changed`.
// Lives on the UI thread.
class TarnelIconCatalogController : public QObject
{
    Q_OBJECT

public:
    // Without a cache nothing is read from or written to disk.
    TarnelIconCatalogController(std::unique_ptr<TarnelIconCatalogTransport> transport,
        std::optional<TarnelIconCatalogCache> cache, QObject *parent = nullptr);
    ~TarnelIconCatalogController() override;

    // True when a cached catalog was installed. Loading never changes a cache file.
    QFuture<bool> loadCache();
    // True when a newer catalog was fetched and installed; never fails. While one refresh
    // runs, every call shares it, so one request is made.
    QFuture<bool> refresh();

    // Unavailable while nothing is installed, else the installed catalog's answer.
    TarnelIconResolution resolve(const QString &id, const QStringList &aliases = {}) const;
    const std::optional<TarnelIconCatalogSnapshot> &installed() const { return m_installed; }

    // The decoded pictures of the installed catalog's artwork, for painters.
    TarnelIconCatalogPictures *pictures() const { return m_pictures; }
    TarnelIconCatalogTransport *transport() const { return m_transport.get(); }
    const std::optional<TarnelIconCatalogCache> &cache() const { return m_cache; }

    // Final: disposes the pictures, closes the transport, and ends a running refresh with false.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // A catalog was installed.
    void changed();

private:
    // Each caller of a running refresh follows it with a future of its own.
    using Promise = SharedPromise<bool>;

    void readAndInstall(const Promise &promise);
    void installFetched(const Promise &promise, const TarnelIconCatalogSnapshot &snapshot);
    void install(const TarnelIconCatalogSnapshot &snapshot);
    void settleRefresh(const Promise &promise, bool installed);

    std::unique_ptr<TarnelIconCatalogTransport> m_transport;
    std::optional<TarnelIconCatalogCache> m_cache;
    std::optional<TarnelIconCatalogSnapshot> m_installed;
    std::optional<Promise> m_refreshInFlight;
    TarnelIconCatalogPictures *m_pictures = nullptr;
    bool m_disposed = false;
};

// Whether `candidate` should replace `installed`: nothing installed, or a different digest.
// Throws FormatException "Icon catalog revision moved backwards." for a lower revision, or
// for the same revision with another digest.
bool tarnelIconCatalogIsNewer(const std::optional<TarnelIconCatalogSnapshot> &installed,
    const TarnelIconCatalogSnapshot &candidate);

} // namespace korvane
