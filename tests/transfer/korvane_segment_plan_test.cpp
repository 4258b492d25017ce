/*
 * Runs KorvaneSegmentPlan::decode over JSON manifests and expected identities, and checks either
 * the plan that comes back or the exact text of the refusal. Small builders make a manifest that
 * agrees with its identity. Each refused case then departs from that in one respect, so its
 * message can be tied to the rule it breaks. The remaining tests cover the key order of the
 * manifest written back and the hashing of a segment file on disk.
 */
#include "transfer/korvane_segment_plan.h"

#include "base/failure.h"
#include "base/files.h"
#include "base/sha256.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvane::korvane_segment_plan_test {
namespace {

const QString kOwner = QStringLiteral("0b6f3c1e-8d2a-4f5b-9c7e-1a2b3c4d5e6f");
const QString kProject = QStringLiteral("projekt-1");
// Only the form of a digest matters here: 64 lower-case hex digits. No package bytes are ever
// hashed to match it.
const QString kPackageSha = QString(64, u'a');

// The tests compare these texts whole with the message of the thrown failure, so rewording a
// message in the decoder means changing it here too.
const char *const kIdentity = "Invalid or foreign segmented package identity.";
const char *const kCount = "Segment count exceeds its limit.";
const char *const kDescriptor = "Invalid segment descriptor.";
const char *const kBoundary = "Invalid segmented package boundary, path or checksum.";
const char *const kReconstruct = "Segment lengths do not reconstruct the package.";

KorvaneSegmentIdentity identityOf(qint64 byteLength)
{
    // The values are matched to fields by position, and the last four are all strings, so a
    // swapped pair would still compile.
    return { byteLength,
        kOwner + u'/' + kProject + u'/' + kPackageSha + QStringLiteral("/manifest.json"), kOwner,
        kProject, kPackageSha };
}

// A distinct lower-case digest for each index.
QString segmentShaOf(int index)
{
    // Hashing the index as decimal text gives the same digest on each call, so a case can name the
    // first segment's digest again as segmentShaOf(0).
    return sha256Hex(QByteArray::number(index));
}

// The path is built from the same digest that goes into the sha256 field, so the two agree
// whatever digest is passed. The project appears only in the path.
Json descriptorOf(qint64 offset, qint64 byteLength, const QString &sha,
    const QString &project = kProject, const char *kind = "photoBody")
{
    return Json{ { "offset", offset }, { "byteLength", byteLength }, { "sha256", jsonString(sha) },
        { "path",
            jsonString(kOwner + u'/' + project + QStringLiteral("/objects/") + sha
                + QStringLiteral(".bin")) },
        { "kind", kind } };
}

// A manifest of segments of the given lengths, each with its own digest, laid end to end.
Json manifestOf(const std::vector<qint64> &lengths, qint64 packageBytes)
{
    // Starts as an empty list, not null, so that a manifest without lengths is refused for its
    // segment count and not for lacking a list.
    Json segments = Json::array();
    qint64 offset = 0;
    for (std::size_t index = 0; index < lengths.size(); ++index) {
        // Each segment starts where the one before it ended: lengths 3 and 4 give offsets 0 and 3.
        segments.push_back(descriptorOf(offset, lengths[index], segmentShaOf(int(index))));
        offset += lengths[index];
    }
    // The package length is written as given, even when it differs from the sum of the segments;
    // the cases with lengths 3 and 4 in a package of 6 or 8 bytes rely on that.
    return Json{ { "format", "korvane-cloud-segments-v2" }, { "schemaVersion", 2 },
        { "ownerId", jsonString(kOwner) }, { "projectId", jsonString(kProject) },
        { "revisionKey", jsonString(kPackageSha) }, { "byteLength", packageBytes },
        { "sha256", jsonString(kPackageSha) }, { "segments", std::move(segments) } };
}

Json manifestOf(const std::vector<qint64> &lengths)
{
    qint64 total = 0;
    for (const qint64 length : lengths) {
        total += length;
    }
    return manifestOf(lengths, total);
}

// Takes the manifest by value, so the change touches only this copy.
Json changedManifest(Json manifest, const std::function<void(Json &)> &change)
{
    change(manifest);
    return manifest;
}

// One row of the decode table. packageBytes goes into the expected identity, apart from the length
// the manifest itself states; a row keeps the two equal so that a length mismatch does not hide
// the rule it is about.
struct SegmentPlanCase
{
    const char *name;
    Json manifest;
    qint64 packageBytes;
    const char *message; // null: decodes
};

// Limits are tested from both sides: 4096 segments decode and 4097 do not, 5242880 bytes (5 * 1024
// * 1024) decode and one more does not. Segments of 3 and 4 bytes end at 7, which oversteps a
// package of 6 and is a boundary failure, while a package of 8 is left one byte short and fails to
// reconstruct. A digest may repeat only with the same length.
std::vector<SegmentPlanCase> segmentPlanCases()
{
    const QString upper = segmentShaOf(0).toUpper();
    return {
        { "one segment of the whole package", manifestOf({ 10 }), 10, nullptr },
        { "4096 segments", manifestOf(std::vector<qint64>(4096, 1)), 4096, nullptr },
        { "largest segment", manifestOf({ 5242880 }), 5242880, nullptr },
        { "repeated digest of the same length",
            changedManifest(manifestOf({ 3, 3 }),
                [](Json &m) { m["segments"][1] = descriptorOf(3, 3, segmentShaOf(0)); }),
            6, nullptr },
        { "extra keys are ignored",
            changedManifest(manifestOf({ 4 }),
                [](Json &m) {
                    // One unknown key in the manifest and one in a descriptor, since both levels
                    // must tolerate them.
                    m["note"] = "x";
                    m["segments"][0]["compressed"] = false;
                }),
            4, nullptr },

        { "4097 segments", manifestOf(std::vector<qint64>(4097, 1)), 4097, kCount },
        { "no segments", manifestOf({}, 1), 1, kCount },

        { "segment over 5 MiB", manifestOf({ 5242881 }), 5242881, kBoundary },
        { "empty segment", manifestOf({ 2, 0 }), 2, kBoundary },
        { "gap of one byte",
            changedManifest(manifestOf({ 2, 2 }), [](Json &m) { m["segments"][1]["offset"] = 3; }),
            4, kBoundary },
        { "overlap of one byte",
            changedManifest(manifestOf({ 2, 2 }), [](Json &m) { m["segments"][1]["offset"] = 1; }),
            4, kBoundary },
        { "path of another project",
            changedManifest(manifestOf({ 4 }),
                [](Json &m) {
                    m["segments"][0] =
                        descriptorOf(0, 4, segmentShaOf(0), QStringLiteral("projekt-2"));
                }),
            4, kBoundary },
        { "path of another digest",
            changedManifest(manifestOf({ 4 }),
                [](Json &m) {
                    // Only the path is taken from the other descriptor; the sha256 field keeps its
                    // own digest, so the two disagree.
                    m["segments"][0]["path"] = descriptorOf(0, 4, segmentShaOf(1))["path"];
                }),
            4, kBoundary },
        { "upper-case digits",
            changedManifest(manifestOf({ 4 }),
                [upper](Json &m) { m["segments"][0] = descriptorOf(0, 4, upper); }),
            4, kBoundary },
        { "unknown kind",
            changedManifest(manifestOf({ 4 }), [](Json &m) { m["segments"][0]["kind"] = "photo"; }),
            4, kBoundary },
        { "fractional length",
            changedManifest(
                manifestOf({ 4 }), [](Json &m) { m["segments"][0]["byteLength"] = 3.5; }),
            4, kBoundary },
        { "repeated digest of another length",
            changedManifest(manifestOf({ 3, 4 }),
                [](Json &m) { m["segments"][1] = descriptorOf(3, 4, segmentShaOf(0)); }),
            7, kBoundary },
        { "one byte more than the package", manifestOf({ 3, 4 }, 6), 6, kBoundary },

        { "one byte short of the package", manifestOf({ 3, 4 }, 8), 8, kReconstruct },

        { "descriptor that is not an object",
            changedManifest(manifestOf({ 4 }), [](Json &m) { m["segments"][0] = 4; }), 4,
            kDescriptor },

        { "revision key differs from the digest",
            changedManifest(
                manifestOf({ 4 }), [](Json &m) { m["revisionKey"] = std::string(64, 'b'); }),
            4, kIdentity },
        { "schema version 1",
            changedManifest(manifestOf({ 4 }), [](Json &m) { m["schemaVersion"] = 1; }), 4,
            kIdentity },
        { "owner of another account",
            changedManifest(manifestOf({ 4 }), [](Json &m) { m["ownerId"] = "drugi"; }), 4,
            kIdentity },
        { "segments that are not a list",
            changedManifest(manifestOf({ 4 }), [](Json &m) { m["segments"] = Json::object(); }), 4,
            kIdentity },
        { "not an object", Json::array(), 4, kIdentity },
    };
}

TEST(KorvaneSegmentPlan, DecodesOrRefusesEachManifest)
{
    for (const SegmentPlanCase &entry : segmentPlanCases()) {
        SCOPED_TRACE(entry.name);
        const KorvaneSegmentIdentity identity = identityOf(entry.packageBytes);
        if (!entry.message) {
            const KorvaneSegmentPlan plan = KorvaneSegmentPlan::decode(entry.manifest, identity);
            EXPECT_EQ(plan.byteLength(), entry.packageBytes);
            EXPECT_EQ(plan.segments().size(), qsizetype(entry.manifest["segments"].size()));
            EXPECT_NO_THROW(plan.validate());
            // Writing the plan out and decoding it under the same identity must give an equal
            // plan, so toJson may not lose anything the comparison looks at.
            EXPECT_EQ(KorvaneSegmentPlan::decode(plan.toJson(), identity), plan);
            continue;
        }
        try {
            KorvaneSegmentPlan::decode(entry.manifest, identity);
            // Records the failure without ending the test, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message().toStdString(), entry.message);
        }
    }
}

// The manifest stays valid and the same throughout; here the expected identity is what breaks a
// rule, and each case must give the identity message.
TEST(KorvaneSegmentPlan, RefusesAnExpectedIdentityOutsideItsRules)
{
    const auto withIdentity = [](const std::function<void(KorvaneSegmentIdentity &)> &change) {
        KorvaneSegmentIdentity identity = identityOf(4);
        change(identity);
        return identity;
    };
    const std::vector<std::pair<const char *, KorvaneSegmentIdentity>> cases = {
        { "dot owner", withIdentity([](KorvaneSegmentIdentity &i) {
             // The path is changed along with the owner, so the two still agree within the
             // identity.
             i.ownerId = QStringLiteral("..");
             i.manifestPath =
                 QStringLiteral("../projekt-1/") + kPackageSha + QStringLiteral("/manifest.json");
         }) },
        { "owner with a slash",
            withIdentity([](KorvaneSegmentIdentity &i) { i.ownerId = QStringLiteral("a/b"); }) },
        { "upper-case package digest",
            withIdentity([](KorvaneSegmentIdentity &i) { i.sha256 = QString(64, u'A'); }) },
        { "empty package", withIdentity([](KorvaneSegmentIdentity &i) { i.byteLength = 0; }) },
        { "package over 1 GiB",
            withIdentity([](KorvaneSegmentIdentity &i) { i.byteLength = 1073741825; }) },
        { "another manifest path", withIdentity([](KorvaneSegmentIdentity &i) {
             // Owner, project and digest stay right; only the path no longer ends in the expected
             // file name.
             i.manifestPath += QStringLiteral(".old");
         }) },
    };
    for (const auto &[name, identity] : cases) {
        SCOPED_TRACE(name);
        try {
            KorvaneSegmentPlan::decode(manifestOf({ 4 }), identity);
            ADD_FAILURE() << "decoded";
        } catch (const FormatException &failure) {
            EXPECT_EQ(failure.message().toStdString(), kIdentity);
        }
    }
}

TEST(KorvaneSegmentPlan, WritesItsManifestKeysInOrder)
{
    const KorvaneSegmentPlan plan = KorvaneSegmentPlan::decode(manifestOf({ 4 }), identityOf(4));
    const Json manifest = plan.toJson();
    std::vector<std::string> keys;
    for (const auto &item : manifest.items()) {
        keys.push_back(item.key());
    }
    // Compared as a sequence, so the Json type must keep keys in the order they were inserted;
    // sorted by name, byteLength would come first.
    EXPECT_EQ(keys,
        (std::vector<std::string>{ "format", "schemaVersion", "ownerId", "projectId", "revisionKey",
            "byteLength", "sha256", "segments" }));
    std::vector<std::string> segmentKeys;
    for (const auto &item : manifest["segments"][0].items()) {
        segmentKeys.push_back(item.key());
    }
    EXPECT_EQ(segmentKeys,
        (std::vector<std::string>{ "offset", "byteLength", "sha256", "path", "kind" }));
    EXPECT_EQ(manifest["revisionKey"], manifest["sha256"]);
    // The path is not among the manifest's keys, so the plan has to carry it over from the
    // identity.
    EXPECT_EQ(plan.manifestPath(), identityOf(4).manifestPath);
}

TEST(KorvaneSegmentPlan, HashesAFileOrFailsToReadIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = joinPath(folder.path(), QStringLiteral("segment.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // Closing flushes the buffered bytes to disk before the function under test opens the path for
    // itself.
    file.close();
    // The well-known SHA-256 test value for the three bytes "abc", in lower-case hex.
    EXPECT_EQ(korvaneSegmentFileSha256(path),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A missing file must throw, so it cannot be mistaken for an empty one, which has a digest of
    // its own.
    EXPECT_THROW(korvaneSegmentFileSha256(joinPath(folder.path(), QStringLiteral("missing.bin"))),
        FileException);
}

} // namespace
} // namespace korvane::korvane_segment_plan_test
