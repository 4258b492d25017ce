/*
 * Holds the installed icon catalog snapshot and replaces it from two sources, the disk cache and
 * the transport. Both paths decode on a background worker, come back to this object, and compare
 * the candidate with what is installed at that moment. A fetched catalog is also saved before it
 * is installed, and installing emits the change signal. Disposal sets a flag that the
 * continuations test before they install anything.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include "base/async.h"
#include "base/failure.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/icon_catalog/tarnel_icon_catalog_transport.h"
#include "markers/tarnel_icon_canonical_json.h"

#include <QPromise>

namespace korvane {

namespace {

// Whole acceptance of one document's bytes; a refused document is none.
std::optional<TarnelIconCatalogSnapshot> acceptQuietly(const QByteArray &bytes)
{
    // Runs on a worker, where a decoding exception becomes an empty result, so a damaged file or
    // download is treated as no catalog.
    try {
        return TarnelIconCatalogSnapshot::decode(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Of the accepted cache files, the one with the higher revision; the first on a tie.
std::optional<TarnelIconCatalogSnapshot> newestOf(const QList<QByteArray> &files)
{
    std::optional<TarnelIconCatalogSnapshot> best;
    for (const QByteArray &bytes : files) {
        std::optional<TarnelIconCatalogSnapshot> snapshot = acceptQuietly(bytes);
        // The strict comparison keeps the earlier file on a tie. With cached revisions 7 and 7 the
        // current file wins; with 6 and 7 the previous one does.
        if (snapshot && (!best || snapshot->revision() > best->revision())) {
            best = std::move(snapshot);
        }
    }
    return best;
}

QFuture<bool> settled(bool value)
{
    return QtFuture::makeReadyFuture(value);
}

} // namespace

// With revision 5 and digest A installed: 5/A returns false, 6/B returns true, and both 5/B and
// 4/A throw. Callers must be ready for the exception as well as for false.
bool tarnelIconCatalogIsNewer(const std::optional<TarnelIconCatalogSnapshot> &installed,
    const TarnelIconCatalogSnapshot &candidate)
{
    if (!installed) {
        return true;
    }
    const bool sameDigest = candidate.contentSha256() == installed->contentSha256();
    if (candidate.revision() < installed->revision()
        || (candidate.revision() == installed->revision() && !sameDigest)) {
        throw FormatException(QStringLiteral("Icon catalog revision moved backwards."));
    }
    return !sameDigest;
}

TarnelIconCatalogController::TarnelIconCatalogController(
    std::unique_ptr<TarnelIconCatalogTransport> transport,
    std::optional<TarnelIconCatalogCache> cache, QObject *parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_cache(std::move(cache))
    , m_pictures(new TarnelIconCatalogPictures(this))
{
}

TarnelIconCatalogController::~TarnelIconCatalogController()
{
    // Runs while the members still exist. The pictures object is a child that QObject deletes
    // later, and by then it has already disconnected from this controller.
    dispose();
}

// The worker gets its own copy of the cache object, so it does not touch this controller's
// members. The comparison with the installed catalog waits until delivery, since a refresh may
// have finished in between. The future yields false for a missing cache, no acceptable file, or a
// catalog that is not newer.
QFuture<bool> TarnelIconCatalogController::loadCache()
{
    if (m_disposed || !m_cache) {
        return settled(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Reading the files and accepting them both stay off the UI thread.
    deliverTo(this, runInBackground([cache = *m_cache] { return newestOf(cache.candidates()); }),
        [this, promise](std::optional<TarnelIconCatalogSnapshot> snapshot) {
            bool installed = false;
            try {
                if (!m_disposed && snapshot && tarnelIconCatalogIsNewer(m_installed, *snapshot)) {
                    install(*snapshot);
                    installed = true;
                }
            } catch (const FormatException &) {
                // An older cached catalog never replaces one a refresh installed meanwhile.
            }
            promise->addResult(installed);
            promise->finish();
        });
    return promise->future();
}

QFuture<bool> TarnelIconCatalogController::refresh()
{
    if (m_disposed) {
        return settled(false);
    }
    if (m_refreshInFlight) {
        return m_refreshInFlight->follow();
    }
    const Promise promise;
    // Stored before the work starts, so a call made while it runs finds it and shares the request.
    // The local copy supplies the returned future, because the stored one is emptied when the
    // refresh settles.
    m_refreshInFlight = promise;
    readAndInstall(promise);
    return promise.follow();
}

void TarnelIconCatalogController::readAndInstall(const Promise &promise)
{
    // The installed digest lets the transport answer "unchanged" without a body. With nothing
    // installed no digest is sent, and a full document is requested.
    std::optional<QString> digest;
    if (m_installed) {
        digest = m_installed->contentSha256();
    }
    deliverTo(this, m_transport->read(digest), [this, promise](TarnelIconCatalogRead read) {
        if (m_disposed || !read.bytes) {
            settleRefresh(promise, false); // unchanged, failed, or disposed meanwhile
            return;
        }
        deliverTo(this, runInBackground([bytes = *read.bytes] { return acceptQuietly(bytes); }),
            [this, promise](std::optional<TarnelIconCatalogSnapshot> snapshot) {
                // Disposal is tested again because it can happen while the worker is decoding.
                if (m_disposed || !snapshot) {
                    settleRefresh(promise, false);
                    return;
                }
                installFetched(promise, *snapshot);
            });
    });
}

void TarnelIconCatalogController::installFetched(
    const Promise &promise, const TarnelIconCatalogSnapshot &snapshot)
{
    try {
        // Compared only now, because loadCache() may have installed a catalog after this request
        // was sent.
        if (!tarnelIconCatalogIsNewer(m_installed, snapshot)) {
            settleRefresh(promise, false);
            return;
        }
        // Saving comes before installing: if it fails, neither memory nor the change signal moves
        // ahead of the disk. What is saved is the snapshot's document in canonical form, not the
        // bytes as received.
        if (m_cache) {
            m_cache->persist(
                QByteArray::fromStdString(tarnelIconCanonicalJson(snapshot.document())));
        }
    } catch (const Failure &) {
        // A backwards revision or a failed write: the installed catalog stays in use.
        settleRefresh(promise, false);
        return;
    }
    install(snapshot);
    settleRefresh(promise, true);
}

void TarnelIconCatalogController::install(const TarnelIconCatalogSnapshot &snapshot)
{
    // Assigned before the signal, so listeners that call resolve() get answers from the new
    // catalog. The pictures object connected during construction and therefore hears of the change
    // before later listeners, dropping its old artwork first.
    m_installed = snapshot;
    Q_EMIT changed();
}

void TarnelIconCatalogController::settleRefresh(const Promise &promise, bool installed)
{
    // A chain that ends after disposal finds no matching refresh here and leaves the member alone.
    if (m_refreshInFlight == promise) {
        m_refreshInFlight.reset();
    }
    promise.resolve(installed); // dispose() may have settled it already: then nothing happens
}

TarnelIconResolution TarnelIconCatalogController::resolve(
    const QString &id, const QStringList &aliases) const
{
    if (!m_installed) {
        return TarnelIconResolution::unavailable();
    }
    return m_installed->resolve(id, aliases);
}

void TarnelIconCatalogController::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set before the pictures and transport are shut down, so continuations triggered by that see
    // a disposed controller.
    m_disposed = true;
    m_pictures->dispose();
    if (m_transport) {
        m_transport->close();
    }
    if (m_refreshInFlight) {
        settleRefresh(*m_refreshInFlight, false);
    }
    // Listeners are dropped: nothing below hears from a disposed catalog again.
    disconnect(this, &TarnelIconCatalogController::changed, nullptr, nullptr);
}

} // namespace korvane
