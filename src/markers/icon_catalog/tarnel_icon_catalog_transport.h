#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// What one read of the icon catalog came to: the document's bytes, "unchanged" (the catalog
// still has the digest that was sent), or a failure with its English message.
struct TarnelIconCatalogRead
{
    std::optional<QByteArray> bytes; // none with unchanged or a failure
    std::optional<QString> failure;

    static TarnelIconCatalogRead unchanged() { return {}; }
    static TarnelIconCatalogRead document(QByteArray bytes) { return { std::move(bytes), {} }; }
    static TarnelIconCatalogRead failed(QString message) { return { {}, std::move(message) }; }

    bool isUnchanged() const { return !bytes && !failure; }
};

// Where the catalog controller reads new catalogs from. The read is asked on the UI thread
// and its result is delivered there.
class TarnelIconCatalogTransport
{
public:
    virtual ~TarnelIconCatalogTransport() = default;

    // `installedDigest`: the "contentSha256" of the catalog in use, so that an unchanged
    // catalog can answer without its body.
    virtual QFuture<TarnelIconCatalogRead> read(const std::optional<QString> &installedDigest) = 0;
    // Ends the transport's connections; later reads fail.
    virtual void close() { }
};

// The transport of controllers that must not reach the network: always "unchanged".
class OfflineIconTransport : public TarnelIconCatalogTransport
{
public:
    QFuture<TarnelIconCatalogRead> read(const std::optional<QString> &) override
    {
        return QtFuture::makeReadyFuture(TarnelIconCatalogRead::unchanged());
    }
};

} // namespace korvane
