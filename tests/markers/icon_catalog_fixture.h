#pragma once

#include "markers/icon_catalog/tarnel_icon_catalog_transport.h"
#include "support/event_waits.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <memory>
#include <utility>

namespace korvane::testing {

// A square icon artwork of the given colour-less shape.
QString iconSvg(int variant = 0);

// One icon of a catalog: its id, aliases and SVG.
struct CatalogIcon
{
    QString id;
    QStringList aliases = {};
    QString svg = iconSvg();
};

// The bytes of a sealed catalog document as a host serves it.
QByteArray catalogBytes(
    qint64 revision, const QList<CatalogIcon> &icons = {}, const QStringList &tombstones = {});

// A transport whose reads wait until the test answers them.
class FakeIconTransport : public TarnelIconCatalogTransport
{
public:
    struct Request
    {
        std::optional<QString> digest;
        std::shared_ptr<QPromise<TarnelIconCatalogRead>> promise;
    };

    QFuture<TarnelIconCatalogRead> read(const std::optional<QString> &digest) override
    {
        auto promise = std::make_shared<QPromise<TarnelIconCatalogRead>>();
        promise->start();
        requests.append({ digest, promise });
        return promise->future();
    }
    void close() override { ++closed; }

    // Answers the oldest open request.
    void answer(TarnelIconCatalogRead read)
    {
        Request request = requests.takeFirst();
        request.promise->addResult(std::move(read));
        request.promise->finish();
        ++answered;
    }

    QList<Request> requests;
    int answered = 0;
    int closed = 0;
};

template <typename T>
T resultOf(const QFuture<T> &future)
{
    waitFor(future);
    return future.resultCount() > 0 ? future.result() : T{};
}

// Runs the event loop until `done` holds (a safety bound ends a hung test).
template <typename Predicate>
bool waitUntil(Predicate done)
{
    return runUntil(std::move(done));
}

} // namespace korvane::testing
