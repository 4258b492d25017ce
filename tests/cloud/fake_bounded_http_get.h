#pragma once

#include "base/service_failures.h"
#include "cloud/bounded_http_get.h"
#include "cloud/cloud_future.h"

#include <QHash>
#include <QTimer>

#include <memory>

namespace korvane::testing {

// In-process object storage behind signed links: objects by the path of their address, with
// the bounded GET's rules (status, limit). Every client made from one store shares it, so a
// test sees each download whatever client made it.
struct FakeObjectStore
{
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };
    QHash<QString, Answer> objects; // by the address's path
    QList<BoundedGetRequest> requests;
    int clientsMade = 0;
    int clientsClosed = 0;
    // Answers on a later turn of the event loop, as a network would.
    bool deferReplies = false;

    void put(const QString &path, const QByteArray &bytes)
    {
        objects.insert(path, Answer{ 200, bytes });
    }
    int count(const QString &path) const
    {
        int found = 0;
        for (const auto &request : requests) {
            found += request.url.path() == path;
        }
        return found;
    }
};

class FakeBoundedHttpGet : public BoundedHttpGet
{
public:
    explicit FakeBoundedHttpGet(std::shared_ptr<FakeObjectStore> store)
        : m_store(std::move(store))
    {
        ++m_store->clientsMade;
    }

    QFuture<QByteArray> get(const BoundedGetRequest &request) override
    {
        m_store->requests.append(request);
        SharedPromise<QByteArray> promise;
        const auto answer = [store = m_store, request, promise] {
            try {
                if (request.requireCurrent) {
                    request.requireCurrent();
                }
                const auto found = store->objects.constFind(request.url.path());
                const FakeObjectStore::Answer reply = found == store->objects.constEnd()
                    ? FakeObjectStore::Answer{ 404, {} }
                    : *found;
                if (reply.status != 200) {
                    throw HttpStatusFailure(reply.status, request.url,
                        request.statusFailurePrefix + QString::number(reply.status) + u")."_qs);
                }
                if (reply.body.size() > request.byteLimit) {
                    throw FormatException(request.exceedsLimitText);
                }
                promise.resolve(reply.body);
            } catch (...) {
                promise.fail(std::current_exception());
            }
        };
        if (m_store->deferReplies) {
            QTimer::singleShot(0, answer);
        } else {
            answer();
        }
        return promise.future();
    }
    void close() override { ++m_store->clientsClosed; }

private:
    std::shared_ptr<FakeObjectStore> m_store;
};

} // namespace korvane::testing
