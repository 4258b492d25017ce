/*
 * Checks how the transport uploads objects that may be replaced, downloads previews through signed
 * links, turns relative links into addresses and recognises a cached package. Requests to the
 * backend go to fake HTTP routes, while signed links lead to an in-process object store with
 * clients of its own. A bounded download therefore passes through both: the signing route answers
 * a link, and a new store client fetches it. The counters on both sides show whether a refused
 * call sent anything.
 */
#include "base/service_failures.h"
#include "base/sha256.h"
#include "cloud/bounded_http_get.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud_picture_fixture.h"
#include "fake_revision_downloads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane::supabase_viewer_cloud_transport_storage_test {
namespace {

using testing::await;
using testing::CloudLibraryFixture;
using testing::failureTextOf;
using testing::FakeBoundedHttpGet;
using testing::FakeObjectStore;
using testing::jsonReply;
using testing::kOwnerId;

// This one has no method in front, unlike kSignRoute, so a test puts "POST " before it to get a
// route key.
const QString kBucketRoute = u"/storage/v1/object/korvane-project-backups/"_qs;
const QString kSignRoute = u"POST /storage/v1/object/sign/korvane-project-backups/"_qs;

// The fixture's transport with signed links that point at an in-process object store.
struct StorageFixture : CloudLibraryFixture
{
    // Shared with the factory and the clients it makes, so the recorded requests and counters can
    // still be read after a client has closed.
    std::shared_ptr<FakeObjectStore> store = std::make_shared<FakeObjectStore>();
    // Read when a signing request is answered, not when allowSigning() is called, so a test may
    // set it at any time before the download.
    QString linkBase = u"https://storage.test"_qs;

    StorageFixture()
    {
        // The lambda copies the shared pointer rather than holding the fixture, and gives every
        // client the same store.
        transport->setStorageHttpClientFactory(
            [store = store] { return std::make_unique<FakeBoundedHttpGet>(store); });
    }

    // Signing `path` answers a link to "/object/<path>" under `linkBase`.
    void allowSigning(const QString &path)
    {
        // The path is copied into the handler because the handler outlives this call. The body
        // check pins the life asked for the link to 60 seconds.
        http->routes.insert(kSignRoute + path, [this, path](const BackendHttpRequest &request) {
            EXPECT_EQ(parseJson(request.body), Json({ { "expiresIn", 60 } }));
            return jsonReply(200,
                Json{ { "signedURL",
                    (linkBase + u"/object/"_qs + path + u"?token=t"_qs).toStdString() } });
        });
    }

    // The file is closed when out goes out of scope, so the bytes are on disk before the caller
    // uploads them. A second call overwrites the same file.
    QString writeFile(const QByteArray &bytes)
    {
        const QString file = root.filePath(u"upload.jpg"_qs);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return file;
    }
};

TEST(SupabaseViewerCloudTransportStorage, UploadObjectReplacesTheObjectInTheOwnersFolderOnly)
{
    StorageFixture cloud;
    const QString file = cloud.writeFile("jpeg bytes");
    const QString path = kOwnerId + u"/p1/rev/preview-v1-x.jpg"_qs;
    // No upload route exists yet and none is needed: the call has to fail for want of a signed-in
    // user.
    EXPECT_EQ(
        failureTextOf([&] { await(cloud.transport->uploadObject(u"image/jpeg"_qs, file, path)); }),
        u"Prijava v Korvane račun je potrebna."_qs);

    cloud.signIn();
    int uploads = 0;
    cloud.http->routes.insert(
        u"POST "_qs + kBucketRoute + path, [&uploads](const BackendHttpRequest &request) {
            ++uploads;
            // With upsert on, the second upload of the same path must also succeed, hence the
            // count of two. Cache-Control "0" fits an object whose content may change under the
            // same path.
            EXPECT_EQ(request.header("x-upsert"), QByteArray("true"));
            EXPECT_EQ(request.header("Cache-Control"), QByteArray("0"));
            EXPECT_EQ(request.header("Content-Type"), QByteArray("image/jpeg"));
            EXPECT_TRUE(request.header("Authorization").startsWith("Bearer t"));
            EXPECT_EQ(request.body, QByteArray("jpeg bytes"));
            return jsonReply(200, Json::object());
        });
    await(cloud.transport->uploadObject(u"image/jpeg"_qs, file, path));
    await(cloud.transport->uploadObject(u"image/jpeg"_qs, file, path));
    EXPECT_EQ(uploads, 2);

    // The count of requests is taken before the foreign path is tried, so an equal count
    // afterwards shows that the owner check comes before any traffic.
    const int before = cloud.http->requests.size();
    EXPECT_EQ(failureTextOf([&] {
        await(cloud.transport->uploadObject(
            u"image/jpeg"_qs, file, testing::kOtherOwnerId + u"/p1/x.jpg"_qs));
    }),
        u"Cloud pot ne pripada prijavljenemu računu."_qs);
    EXPECT_EQ(cloud.http->requests.size(), before);
}

TEST(SupabaseViewerCloudTransportStorage, ABoundedDownloadFetchesTheSignedLinkWithAClientOfItsOwn)
{
    StorageFixture cloud;
    cloud.signIn();
    const QString path = kOwnerId + u"/p1/rev/preview-v1-x.jpg"_qs;
    cloud.allowSigning(path);
    cloud.store->put(u"/object/"_qs + path, "preview");

    // "preview" has 7 bytes, so a limit of 7 shows that the limit itself is still allowed. The
    // next call uses 524288 = 512 * 1024, the largest limit accepted.
    EXPECT_EQ(await(cloud.transport->downloadBounded(path, 7)), QByteArray("preview"));
    EXPECT_EQ(await(cloud.transport->downloadBounded(path, 524288)), QByteArray("preview"));
    ASSERT_EQ(cloud.store->requests.size(), 2);
    // The reference points into the list of requests, so no further download may be made while it
    // is in use.
    const BoundedGetRequest &request = cloud.store->requests.first();
    EXPECT_EQ(request.url.toString(), u"https://storage.test/object/"_qs + path + u"?token=t"_qs);
    EXPECT_EQ(request.userAgent, QByteArray("KorvaneViewer/1"));
    EXPECT_TRUE(request.headers.isEmpty()) << "the link carries its own signature";
    EXPECT_EQ(request.byteLimit, 7);
    EXPECT_EQ(request.connectTimeout, std::chrono::seconds(10));
    EXPECT_EQ(request.headTimeout, std::chrono::seconds(15));
    EXPECT_EQ(request.chunkTimeout, std::chrono::seconds(15));
    // Two downloads make two clients and close both; a client is not kept for the next download.
    EXPECT_EQ(cloud.store->clientsMade, 2);
    EXPECT_EQ(cloud.store->clientsClosed, 2);
    EXPECT_FALSE(cloud.transport->hasStorageHttpClient()) << "the package client stays unmade";
}

// Each case changes the limit, the link or the answer, and checks both the text of the failure and
// whether the store was asked.
TEST(SupabaseViewerCloudTransportStorage, BoundedDownloadFailuresKeepTheirTexts)
{
    const QString path = kOwnerId + u"/p1/rev/card.jpg"_qs;
    struct Case
    {
        const char *name;
        qint64 limit;
        QString linkBase;
        int status;
        QByteArray body;
        QString text;
        // False where the limit or the link must be refused before a storage client sends
        // anything.
        bool reachesStorage;
    };
    // The limits 0 and 524289 lie just outside the accepted range of 1 to 524288. A link must use
    // https and name a host. The 302 is reported as a failure instead of being followed, and
    // "four" has 4 bytes against a limit of 3.
    const QList<Case> cases{
        { "limit 0", 0, u"https://storage.test"_qs, 200, "x",
            u"Invalid Cloud preview download limit."_qs, false },
        { "limit above 512 KiB", 524289, u"https://storage.test"_qs, 200, "x",
            u"Invalid Cloud preview download limit."_qs, false },
        { "plain http link", 10, u"http://storage.test"_qs, 200, "x",
            u"Invalid Cloud preview download URL."_qs, false },
        { "link without host", 10, u"https://"_qs, 200, "x",
            u"Invalid Cloud preview download URL."_qs, false },
        { "redirect", 10, u"https://storage.test"_qs, 302, "",
            u"Cloud preview download failed (302)."_qs, true },
        { "missing object", 10, u"https://storage.test"_qs, 404, "",
            u"Cloud preview download failed (404)."_qs, true },
        { "one byte over", 3, u"https://storage.test"_qs, 200, "four",
            u"Cloud preview exceeds its byte limit."_qs, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A fixture for each case starts the store's counters at zero, which the checks below rely
        // on.
        StorageFixture cloud;
        cloud.signIn();
        cloud.linkBase = test.linkBase;
        cloud.allowSigning(path);
        cloud.store->objects.insert(
            u"/object/"_qs + path, FakeObjectStore::Answer{ test.status, test.body });
        EXPECT_EQ(failureTextOf([&] { await(cloud.transport->downloadBounded(path, test.limit)); }),
            test.text);
        EXPECT_EQ(cloud.store->requests.size(), test.reachesStorage ? 1 : 0);
        // Holds for failures as well: a client that was made must be closed whichever way the
        // download ends.
        EXPECT_EQ(cloud.store->clientsMade, cloud.store->clientsClosed);
    }

    StorageFixture signedOut;
    EXPECT_EQ(failureTextOf([&] { await(signedOut.transport->downloadBounded(path, 10)); }),
        u"Prijava v Korvane račun je potrebna."_qs);
}

// An exchange with an address, as the real one has.
class AddressedBackendHttp : public testing::FakeBackendHttp
{
public:
    // The plain fake gives no address to build on, so this override is what lets a relative link
    // resolve at all.
    QUrl address() const override { return QUrl(u"https://cloud.test:8443/"_qs); }
};

TEST(SupabaseViewerCloudTransportStorage, RelativeLinksResolveUnderTheStorageEndpoint)
{
    BackendClient client(std::make_unique<AddressedBackendHttp>(), nullptr);
    // The link is placed under "/storage/v1" and keeps the port and the token. FullyEncoded leaves
    // "%20" as it was written, where the default form would show a space.
    EXPECT_EQ(client.storageAddressOf(u"/object/sign/b/u%20v/x.jpg?token=a.b"_qs)
                  .toString(QUrl::FullyEncoded),
        u"https://cloud.test:8443/storage/v1/object/sign/b/u%20v/x.jpg?token=a.b"_qs);
    // A link that already has a scheme and a host comes back unchanged.
    EXPECT_EQ(client.storageAddressOf(u"https://cdn.test/x?token=1"_qs).toString(),
        u"https://cdn.test/x?token=1"_qs);
    // Without a backend address the result is an empty URL, which a caller has to check for.
    BackendClient unaddressed(std::make_unique<testing::FakeBackendHttp>(), nullptr);
    EXPECT_TRUE(unaddressed.storageAddressOf(u"/object/sign/b/x"_qs).isEmpty());
}

TEST(SupabaseViewerCloudTransportStorage, ACachedPackageCountsOnlyWithItsLengthAndDigest)
{
    QTemporaryDir root;
    const QByteArray package("package bytes");
    ViewerCloudBackup revision;
    // The digest also names the file: it is expected at root/owner/digest.korvane, so packages of
    // different accounts lie in different folders.
    revision.sha256 = sha256Hex(package);
    revision.byteLength = package.size();
    testing::FakeRevisionDownloads downloads(root.path(), kOwnerId);
    const ViewerCloudAccount account{ kOwnerId, u"ana@example.com"_qs };
    const QString file = downloads.cachedPackageFile(revision, account);
    EXPECT_EQ(file, root.path() + u'/' + kOwnerId + u'/' + revision.sha256 + u".korvane"_qs);
    // Nothing has been downloaded yet; a file that isn't there gives false and not an exception.
    EXPECT_FALSE(await(downloads.isVerifiedFile(file, revision))) << "missing";

    downloads.packages.insert(revision.sha256, package);
    QDir().mkpath(root.filePath(kOwnerId));
    EXPECT_EQ(await(downloads.downloadBackup(revision)), file);
    EXPECT_TRUE(await(downloads.isVerifiedFile(file, revision)));
    // Breaks one property at a time. Here the digest still matches but the length is 14 against
    // the 13 bytes on disk; below, the length matches and the digest differs. Either mismatch
    // alone must be enough to refuse the file.
    ViewerCloudBackup longer = revision;
    longer.byteLength += 1;
    EXPECT_FALSE(await(downloads.isVerifiedFile(file, longer)));
    ViewerCloudBackup otherDigest = revision;
    otherDigest.sha256 = testing::digestOf('a');
    EXPECT_FALSE(await(downloads.isVerifiedFile(file, otherDigest)));
}

} // namespace
} // namespace korvane::supabase_viewer_cloud_transport_storage_test
