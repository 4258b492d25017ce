/*
 * Writes the manifest of a package stored in parts, and reads one back only if it agrees with the
 * backup it belongs to. parseManifest checks size, JSON and format, lets readManifestLayout
 * compare the whole-package members, and then has readManifestEntry check the parts against that
 * layout. The first disagreement throws FormatException, so no partial manifest is returned. The
 * writer produces only the plain layout, while the reader also accepts the background one.
 */
#include "transfer/viewer_cloud_manifest.h"

#include "base/failure.h"
#include "cloud/library/cloud_row_reading_p.h"
#include "cloud/library/viewer_cloud_backup.h"

#include <QRegularExpression>

#include <optional>

namespace korvane {

namespace {

// Being noreturn, it lets callers go on as if the check had passed, for example by dereferencing
// an optional right after it.
[[noreturn]] void refuseManifest(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

[[noreturn]] void refuseManifestMismatch()
{
    refuseManifest("Manifest se ne ujema z varnostno kopijo.");
}

// Replaces the parser's FormatException with the manifest's own message; other exceptions pass
// through unchanged.
Json parseManifestJson(const QByteArray &bytes)
{
    try {
        return parseJson(bytes);
    } catch (const FormatException &) {
        refuseManifest("Manifest varnostne kopije ni veljaven.");
    }
}

struct ManifestLayout
{
    qint64 chunkBytes = 0;
    QString partFolder; // "<base>/" or "<base>/background-v1/"
};

// The whole-package members: byteLength, sha256, chunkSize, parts and partNamespace.
ManifestLayout readManifestLayout(const Json &manifest, const ViewerCloudBackup &revision)
{
    // An empty optional never equals a value, so a length or digest that could not be read is
    // refused by the same comparisons as a wrong one.
    if (exactInt(memberOrNull(manifest, "byteLength")) != revision.byteLength
        || rowTextOrNone(manifest, "sha256") != revision.sha256
        || !memberOrNull(manifest, "parts").is_array()) {
        refuseManifestMismatch();
    }
    const std::optional<qint64> chunk = exactInt(memberOrNull(manifest, "chunkSize"));
    // The lower bound matters beyond validation, because parseManifest later divides by this
    // value.
    if (!chunk || *chunk < 1 || *chunk > ViewerCloudMultipartManifest::kMaxChunkBytes) {
        refuseManifestMismatch();
    }
    const Json &partNamespace = memberOrNull(manifest, "partNamespace");
    const bool background = partNamespace.is_string()
        && qStringFromJson(partNamespace) == ViewerCloudMultipartManifest::backgroundNamespace();
    // Only a null namespace or exactly the background one is accepted; another string or a value
    // of another type is refused.
    if (!partNamespace.is_null() && !background) {
        refuseManifestMismatch();
    }
    // The background layout has one fixed chunk size, while the plain one may use any size within
    // the range above.
    if (background && *chunk != ViewerCloudMultipartManifest::kBackgroundChunkBytes) {
        refuseManifestMismatch();
    }
    const QString suffix = ViewerCloudMultipartManifest::manifestSuffix();
    if (!revision.storagePath.endsWith(suffix)) {
        refuseManifestMismatch();
    }
    // The suffix includes its leading slash, so "o/p/h/manifest.json" becomes "o/p/h/", and with
    // the background layout "o/p/h/background-v1/".
    QString folder = revision.storagePath.chopped(suffix.size()) + u'/';
    if (background) {
        folder += ViewerCloudMultipartManifest::backgroundNamespace() + u'/';
    }
    return { *chunk, folder };
}

// Checks one entry against values computed from the layout. The path must equal the one built from
// the folder and index, so parts that are reordered or lie in another folder are refused, as is a
// digest with upper-case letters.
ViewerCloudPart readManifestEntry(
    const Json &entry, int index, qint64 expectedBytes, const ManifestLayout &layout)
{
    static const QRegularExpression lowerHexSha(QStringLiteral("^[a-f0-9]{64}$"));
    if (!entry.is_object()) {
        refuseManifest("Manifest vsebuje neveljaven opis dela.");
    }
    const std::optional<QString> path = rowTextOrNone(entry, "path");
    const std::optional<qint64> byteLength = exactInt(memberOrNull(entry, "byteLength"));
    const std::optional<QString> sha256 = rowTextOrNone(entry, "sha256");
    if (path != layout.partFolder + ViewerCloudMultipartManifest::partName(index)
        || byteLength != expectedBytes || !sha256 || !lowerHexSha.match(*sha256).hasMatch()) {
        refuseManifest("Manifest vsebuje neveljaven opis dela.");
    }
    return { *path, *byteLength, *sha256 };
}

} // namespace

QString ViewerCloudMultipartManifest::partName(int index)
{
    // Index 7 gives "part-0007.bin"; index 12345 keeps all its digits.
    return QStringLiteral("part-%1.bin").arg(index, 4, 10, QLatin1Char('0'));
}

// The chunk size written is always kPartBytes, so the parts must have been cut at that size and be
// listed in index order, or parseManifest will refuse the manifest. No partNamespace is written,
// which marks the plain layout.
QByteArray ViewerCloudMultipartManifest::manifestBytes(
    qint64 byteLength, const QString &sha256, const QList<ViewerCloudPart> &parts)
{
    Json entries = Json::array();
    for (const ViewerCloudPart &part : parts) {
        entries.push_back(Json{ { "path", jsonString(part.path) },
            { "byteLength", part.byteLength }, { "sha256", jsonString(part.sha256) } });
    }
    return writeJsonBytes(Json{ { "format", jsonString(format()) }, { "chunkSize", kPartBytes },
        { "byteLength", byteLength }, { "sha256", jsonString(sha256) },
        { "parts", std::move(entries) } });
}

ViewerCloudManifest ViewerCloudMultipartManifest::parseManifest(
    const QByteArray &bytes, const ViewerCloudBackup &revision)
{
    if (bytes.isEmpty() || bytes.size() > kMaxManifestBytes) {
        refuseManifest("Manifest varnostne kopije ima neveljavno velikost.");
    }
    const Json manifest = parseManifestJson(bytes);
    if (!manifest.is_object() || rowTextOrNone(manifest, "format") != format()) {
        refuseManifest("Manifest varnostne kopije uporablja neznan zapis.");
    }
    const ManifestLayout layout = readManifestLayout(manifest, revision);
    // readManifestLayout has already made sure that this member exists and is an array.
    const Json &entries = manifest.at("parts");
    // byteLength equals the revision's (1..1 GiB), so the count stays small.
    const qint64 expectedCount = (revision.byteLength + layout.chunkBytes - 1) / layout.chunkBytes;
    // The expected count is the length divided by the chunk size, rounded up: 100 MiB in 40 MiB
    // chunks needs (100 + 40 - 1 byte) / 40, which is 3 parts.
    if (entries.empty() || qint64(entries.size()) != expectedCount) {
        refuseManifest("Manifest nima pričakovanega števila delov.");
    }
    ViewerCloudManifest result;
    qint64 total = 0;
    for (int index = 0; index < int(entries.size()); ++index) {
        const bool last = index + 1 == int(entries.size());
        // The last part takes the remainder: for 100 MiB in 40 MiB chunks, index 2 must hold 100 -
        // 40 * 2 = 20 MiB.
        const qint64 expectedBytes =
            last ? revision.byteLength - layout.chunkBytes * index : layout.chunkBytes;
        result.parts.append(readManifestEntry(entries[index], index, expectedBytes, layout));
        total += result.parts.last().byteLength;
    }
    // Each entry has already matched its expected size, so the sum agrees by construction; this
    // keeps the rule if the loop above is changed.
    if (total != revision.byteLength) {
        refuseManifest("Manifest vsebuje neveljaven opis dela.");
    }
    return result;
}

} // namespace korvane
