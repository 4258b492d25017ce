/*
 * Checks the archive snapshot's own rules and the projection that hides archived folders, both
 * without a service or network. The snapshot tests change one thing in a valid JSON value and
 * compare the failure text, where empty means accepted. The projection test gives a small folder
 * tree and two captures, and follows which folders and captures disappear.
 */
#include "base/failure.h"
#include "cloud/library/viewer_folder_archive.h"

#include "cloud_library_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane {
namespace {

using namespace korvane::testing;

Json snapshotJson()
{
    return Json{ { "ownerId", kOwnerId.toStdString() }, { "projectId", "p1" },
        { "revisionKey", digestOf('a').toStdString() },
        { "records",
            Json::array({ Json{ { "folderId", "f1" }, { "archivedAt", "2026-03-01T10:00:00Z" },
                { "revisionKey", digestOf('a').toStdString() } } }) } };
}

QString failureOf(const Json &value)
{
    try {
        ViewerFolderArchiveSnapshot::fromJson(value);
    } catch (const FormatException &failure) {
        return failure.message();
    }
    return {};
}

TEST(ViewerFolderArchiveSnapshot, ChecksItsRecords)
{
    const struct
    {
        const char *name;
        // Applied to a new copy of the valid snapshot for each row, so no change carries over into
        // the next.
        std::function<void(Json &)> change;
        const char *expected;
    } rows[] = {
        { "valid", [](Json &) {}, "" },
        { "duplicate", [](Json &r) { r["records"].push_back(r["records"][0]); },
            "Duplicate folder archive record." },
        { "id of 160", [](Json &r) { r["records"][0]["folderId"] = std::string(160, 'f'); }, "" },
        { "id of 161", [](Json &r) { r["records"][0]["folderId"] = std::string(161, 'f'); },
            "Invalid folder archive record." },
        { "upper-case owner", [](Json &r) { r["ownerId"] = kOwnerId.toUpper().toStdString(); },
            "Invalid folder archive snapshot." },
        { "project ..", [](Json &r) { r["projectId"] = ".."; },
            "Invalid folder archive snapshot." },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Json json = snapshotJson();
        row.change(json);
        EXPECT_EQ(failureOf(json), QString::fromUtf8(row.expected));
    }
    EXPECT_EQ(ViewerFolderArchiveSnapshot::fromJson(snapshotJson()).archivedFolderIds(),
        QSet<QString>{ u"f1"_qs });
}

TEST(ViewerFolderArchiveProjection, HidesWholeBranchesInAnyOrderButNeverARoot)
{
    // A folder without a parent is not a project root by that alone; the flag decides.
    const auto folder = [](const char *id, std::optional<QString> parent, bool root = false) {
        KorvaneFolder made;
        made.id = QString::fromLatin1(id);
        made.parentFolderId = std::move(parent);
        made.isProjectRoot = root;
        return made;
    };
    // Children listed before their parents.
    const QList<KorvaneFolder> folders{ folder("leaf", u"mid"_qs), folder("mid", u"top"_qs),
        folder("top", std::nullopt), folder("root", u"top"_qs, true),
        folder("under-root", u"root"_qs) };
    // "mid" is reached through "top" and "leaf" through "mid", although both come earlier in the
    // list. "root" also has "top" as its parent, but a project root stops the descent, so
    // "under-root" stays visible too. The unknown id is not in the result.
    EXPECT_EQ(archivedFolderBranchIds(folders, { u"top"_qs, u"unknown"_qs }),
        (QSet<QString>{ u"top"_qs, u"mid"_qs, u"leaf"_qs }));
    KorvaneCapture inLeaf;
    inLeaf.id = u"c1"_qs;
    inLeaf.folderId = u"leaf"_qs;
    KorvaneCapture elsewhere;
    elsewhere.id = u"c2"_qs;
    elsewhere.folderId = u"under-root"_qs;
    const ViewerProjectArchiveProjection projection = viewerProjectArchiveProjection(
        folders, { inLeaf, elsewhere }, { u"top"_qs }, { u"not-in-package"_qs });
    // "c1" goes because its folder "leaf" lies in the archived branch, while "c2" below the root
    // stays. A capture id that is passed in as excluded is kept even when no capture has it.
    EXPECT_EQ(projection.excludedCaptureIds, (QSet<QString>{ u"c1"_qs, u"not-in-package"_qs }));
}

} // namespace
} // namespace korvane
