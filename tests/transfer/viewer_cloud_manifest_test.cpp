/*
 * Checks reading and writing of the JSON manifest that describes a backup stored in parts. Helpers
 * build a revision and a manifest that agrees with it; the table then changes single details and
 * pairs the bytes with the message expected, or with a part count when they are accepted. One test
 * runs the table through parseManifest, and another writes a manifest and reads it back. Part
 * paths and hashes are made up from fixed values, so no part data is needed.
 */
#include "transfer/viewer_cloud_manifest.h"

#include "base/failure.h"
#include "cloud/library/viewer_cloud_backup.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::viewer_cloud_manifest_test {
namespace {

const QString kOwner = QStringLiteral("0b6f3c1e-8d2a-4f5b-9c7e-1a2b3c4d5e6f");
// Stands for a package hash in the right form, 64 lower-case hex digits. No bytes with this hash
// are needed, since the parser compares it with the revision's value.
const QString kPackageSha = QString(64, u'a');
const QString kPartSha = QString(64, u'b');

// The hash is also the revision key and the folder in the storage path, with manifest.json in the
// same folder as ordinary parts.
ViewerCloudBackup revisionOf(qint64 byteLength)
{
    ViewerCloudBackup revision;
    revision.userId = kOwner;
    revision.projectId = QStringLiteral("projekt-1");
    revision.byteLength = byteLength;
    revision.sha256 = kPackageSha;
    revision.revisionKey = kPackageSha;
    revision.storagePath =
        kOwner + QStringLiteral("/projekt-1/") + kPackageSha + QStringLiteral("/manifest.json");
    return revision;
}

// `folder` must bring its own trailing slash, as in "background-v1/", because the part name is
// added directly behind it.
QString partPathOf(int index, const QString &folder = QString())
{
    return kOwner + QStringLiteral("/projekt-1/") + kPackageSha + u'/' + folder
        + ViewerCloudMultipartManifest::partName(index);
}

// A manifest that matches a revision of `byteLength` bytes in parts of `chunk` bytes.
Json manifestOf(qint64 byteLength, qint64 chunk = ViewerCloudMultipartManifest::kPartBytes,
    const QString &folder = QString())
{
    Json parts = Json::array();
    // The last part takes what remains: 41943041 bytes in parts of 41943040 give parts of 41943040
    // and 1. A chunk of 0 would never advance the offset, so the case with chunk size zero edits a
    // finished manifest instead.
    for (qint64 offset = 0, index = 0; offset < byteLength; offset += chunk, ++index) {
        parts.push_back(Json{ { "path", jsonString(partPathOf(int(index), folder)) },
            { "byteLength", std::min(chunk, byteLength - offset) },
            { "sha256", jsonString(kPartSha) } });
    }
    return Json{ { "format", "korvane-cloud-multipart-v1" }, { "chunkSize", chunk },
        { "byteLength", byteLength }, { "sha256", jsonString(kPackageSha) }, { "parts", parts } };
}

QByteArray bytesOf(const Json &manifest)
{
    return writeJsonBytes(manifest);
}

// 40 MiB plus one byte, the smallest size that needs a second part at the default part size.
constexpr qint64 kTwoParts = 41943041;

// `revisionBytes` is the length the revision claims, which may differ from the manifest's own.
// `partCount` is read only for accepted manifests.
struct ManifestCase
{
    const char *name;
    qint64 revisionBytes;
    std::function<QByteArray()> manifest;
    const char *message; // empty: accepted
    int partCount = 0;
};

// The message tells which kind of check refused the manifest, so the cases compare the text and
// not merely the fact of a refusal.
const char *const kSize = "Manifest varnostne kopije ima neveljavno velikost.";
const char *const kInvalid = "Manifest varnostne kopije ni veljaven.";
const char *const kUnknown = "Manifest varnostne kopije uporablja neznan zapis.";
const char *const kMismatch = "Manifest se ne ujema z varnostno kopijo.";
const char *const kCount = "Manifest nima pričakovanega števila delov.";
const char *const kEntry = "Manifest vsebuje neveljaven opis dela.";

// Works on its own copy and returns it, so an edit can be written inline in the table.
Json changed(Json manifest, const std::function<void(Json &)> &change)
{
    change(manifest);
    return manifest;
}

// Refused cases stay as close as possible to a valid manifest. In the malformed UTF-8 case, byte
// C3 announces a second byte that 28 cannot be. For the short middle part, 83886081 bytes make
// parts of 41943040, 41943040 and 1, and the second is then stated one byte too small.
std::vector<ManifestCase> manifestCases()
{
    const auto of = [](Json manifest) { return [manifest] { return bytesOf(manifest); }; };
    // The sizes sit on the limits: 83886080 is exactly two parts of 40 MiB, 47185920 is the
    // largest chunk of 45 MiB, and one byte more is refused. A background manifest needs chunks of
    // 5 MiB, 5242880 bytes, and its parts in the extra folder. A length written as 1000.0 is
    // accepted but 1000.5 is not, and a null namespace counts as none.
    return {
        { "two parts, the last of one byte", kTwoParts, of(manifestOf(kTwoParts)), "", 2 },
        { "two full parts", 83886080, of(manifestOf(83886080)), "", 2 },
        { "byte length written as a real", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["byteLength"] = 1000.0; })), "", 1 },
        { "largest chunk size", 47185921, of(manifestOf(47185921, 47185920)), "", 2 },
        { "background parts one folder deeper", 5242881,
            of(changed(manifestOf(5242881, 5242880, QStringLiteral("background-v1/")),
                [](Json &m) { m["partNamespace"] = "background-v1"; })),
            "", 2 },
        { "null namespace", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["partNamespace"] = nullptr; })), "", 1 },
        { "empty", 1000, [] { return QByteArray(); }, kSize },
        { "over 1 MiB", 1000,
            [] {
                // The spaces go in behind the opening brace, where JSON allows them. The manifest
                // stays valid and is refused for its length alone.
                QByteArray bytes = bytesOf(manifestOf(1000));
                bytes.insert(1, QByteArray(1048576, ' '));
                return bytes;
            },
            kSize },
        { "malformed UTF-8", 1000, [] { return QByteArray("{\"format\":\"\xC3\x28\"}"); },
            kInvalid },
        { "not JSON", 1000, [] { return QByteArray("{\"format\":"); }, kInvalid },
        { "not an object", 1000, [] { return QByteArray("[]"); }, kUnknown },
        { "another format", 1000,
            of(changed(
                manifestOf(1000), [](Json &m) { m["format"] = "korvane-cloud-multipart-v2"; })),
            kUnknown },
        { "fractional byte length", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["byteLength"] = 1000.5; })), kMismatch },
        { "byte length of another revision", 1001, of(manifestOf(1000)), kMismatch },
        { "SHA-256 of another revision", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["sha256"] = std::string(64, 'c'); })),
            kMismatch },
        { "SHA-256 not text", 1000, of(changed(manifestOf(1000), [](Json &m) { m["sha256"] = 7; })),
            kMismatch },
        { "chunk size over 45 MiB", 47185922, of(manifestOf(47185922, 47185921)), kMismatch },
        { "chunk size zero", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["chunkSize"] = 0; })), kMismatch },
        { "background namespace with 40 MiB parts", kTwoParts,
            of(changed(
                manifestOf(kTwoParts), [](Json &m) { m["partNamespace"] = "background-v1"; })),
            kMismatch },
        { "unknown namespace", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["partNamespace"] = "other"; })),
            kMismatch },
        { "parts not a list", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["parts"] = Json::object(); })),
            kMismatch },
        { "no parts", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["parts"] = Json::array(); })), kCount },
        { "one part too many", kTwoParts,
            of(changed(
                manifestOf(kTwoParts), [](Json &m) { m["parts"].push_back(m["parts"][1]); })),
            kCount },
        { "upper-case part SHA-256", kTwoParts,
            of(changed(manifestOf(kTwoParts),
                [](Json &m) { m["parts"][1]["sha256"] = std::string(64, 'B'); })),
            kEntry },
        { "part path of another index", kTwoParts,
            of(changed(manifestOf(kTwoParts),
                [](Json &m) { m["parts"][1]["path"] = jsonString(partPathOf(0)); })),
            kEntry },
        { "background part outside its folder", 5242881,
            of(changed(manifestOf(5242881, 5242880),
                [](Json &m) { m["partNamespace"] = "background-v1"; })),
            kEntry },
        { "short middle part", 83886081,
            of(changed(
                manifestOf(83886081), [](Json &m) { m["parts"][1]["byteLength"] = 41943039; })),
            kEntry },
        { "part entry not an object", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["parts"][0] = "part-0000.bin"; })),
            kEntry },
        { "part path not text", 1000,
            of(changed(manifestOf(1000), [](Json &m) { m["parts"][0]["path"] = 0; })), kEntry },
    };
}

TEST(ViewerCloudManifestTest, readsOnlyManifestsThatMatchTheirRevision)
{
    for (const ManifestCase &example : manifestCases()) {
        SCOPED_TRACE(example.name);
        const ViewerCloudBackup revision = revisionOf(example.revisionBytes);
        // An empty message marks a manifest that must be accepted; the others continue to the
        // refusal check below.
        if (QByteArray(example.message).isEmpty()) {
            const ViewerCloudManifest manifest =
                ViewerCloudMultipartManifest::parseManifest(example.manifest(), revision);
            ASSERT_EQ(manifest.parts.size(), example.partCount);
            // The parts must add up to the revision's length, so that together they cover the
            // package without a gap or surplus.
            qint64 total = 0;
            for (const ViewerCloudPart &part : manifest.parts) {
                total += part.byteLength;
            }
            EXPECT_EQ(total, example.revisionBytes);
            continue;
        }
        try {
            ViewerCloudMultipartManifest::parseManifest(example.manifest(), revision);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(example.message));
        }
    }
}

TEST(ViewerCloudManifestTest, writtenManifestReadsBackWithItsParts)
{
    // The second part has a different hash from the first, so mixed-up parts would be noticed when
    // the lists are compared.
    const QList<ViewerCloudPart> parts{ { partPathOf(0), 41943040, kPartSha },
        { partPathOf(1), 1, QString(64, u'c') } };
    const QByteArray bytes =
        ViewerCloudMultipartManifest::manifestBytes(kTwoParts, kPackageSha, parts);
    // Fixes the order of the leading keys and the absence of spaces, which reading the manifest
    // back would not reveal.
    EXPECT_TRUE(
        bytes.startsWith("{\"format\":\"korvane-cloud-multipart-v1\",\"chunkSize\":41943040,"
                         "\"byteLength\":41943041,\"sha256\":\""));
    EXPECT_EQ(
        ViewerCloudMultipartManifest::parseManifest(bytes, revisionOf(kTwoParts)).parts, parts);
    // An index of five digits is written in full rather than cut to a fixed width.
    EXPECT_EQ(ViewerCloudMultipartManifest::partName(12345), QStringLiteral("part-12345.bin"));
}

} // namespace
} // namespace korvane::viewer_cloud_manifest_test
