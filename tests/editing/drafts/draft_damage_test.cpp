/*
 * Checks that loading falls back to the older of two saved drafts when the newest is damaged. A
 * table pairs each kind of damage with a function that gets the newest generation file and the
 * blob of the newer photo: some cases spoil the raw file, others change its payload under a fresh
 * checksum, and the last two hit the blob. For each case the test saves two drafts in one scope,
 * releases it, applies the damage and loads through a new store, then removes the scope folder so
 * the next case starts empty.
 */
#include "base/files.h"
#include "base/sha256.h"
#include "editing/drafts/draft_store_test_support.h"

#include <QFile>

#include <functional>

using namespace korvane;
using namespace korvane::testing;

namespace {

QString newestGeneration(const QString &folder)
{
    // Sorted by name, so the last entry counts as the newest. The folder must hold at least one
    // generation, since last() needs a non-empty list.
    QStringList names =
        QDir(folder).entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name);
    return folder + u'/' + names.last();
}

// Changes the payload and writes it back with a matching checksum, as a writer would.
void rewritePayload(const QString &generation, const std::function<void(Json &)> &change)
{
    QFile file(generation);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The payload is JSON kept as a text inside the outer JSON, hence the two parses.
    Json payload = parseJson(parseJson(file.readAll())["payload"].get<std::string>());
    file.close();
    change(payload);
    const std::string text = writeJson(payload);
    // The digest is taken over the very text stored under "payload", so the change is not caught
    // as a mere checksum mismatch.
    writeFileAtomically(generation,
        writeJsonBytes(Json{ { "payload", text },
            { "sha256", sha256Hex(QByteArray::fromStdString(text)).toStdString() } }));
}

void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Any damage to the newest generation makes it count as absent: the older one is loaded.
TEST_F(DraftStoreTest, DamagedNewestGenerationFallsBackToThePreviousDraft)
{
    struct Damage
    {
        const char *name;
        // A case damages one of the two files it is given and ignores the other.
        std::function<void(const QString &generation, const QString &newBlob)> apply;
    };
    const Damage damages[] = {
        { "checksum mismatch",
            [](const QString &generation, const QString &) {
                QFile file(generation);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                QByteArray bytes = file.readAll();
                file.close();
                // Five letters replace five, so the file is still well-formed JSON of the same
                // length and only the stored digest no longer fits.
                bytes.replace("newer", "nevel");
                overwrite(generation, bytes);
            } },
        { "not JSON",
            [](const QString &generation, const QString &) { overwrite(generation, "{"); } },
        { "payload not a text",
            [](const QString &generation, const QString &) {
                overwrite(generation, R"({"payload":{},"sha256":"00"})");
            } },
        { "other schema version",
            [](const QString &generation, const QString &) {
                rewritePayload(generation, [](Json &p) { p["schemaVersion"] = 2; });
            } },
        { "scope of another owner",
            [](const QString &generation, const QString &) {
                rewritePayload(generation, [](Json &p) { p["scope"]["ownerId"] = "owner-2"; });
            } },
        { "scope of another writer",
            [](const QString &generation, const QString &) {
                rewritePayload(generation, [](Json &p) { p["scope"]["writerId"] = "window-b"; });
            } },
        { "invalid document",
            [](const QString &generation, const QString &) {
                rewritePayload(generation, [](Json &p) {
                    p["captures"][0]["locallySavedDocument"]["layers"] = Json::array();
                });
            } },
        { "sides of different captures",
            [](const QString &generation, const QString &) {
                // Only the base side is renamed; the current side remains capture-1, so the two no
                // longer belong together.
                rewritePayload(generation,
                    [](Json &p) { p["captures"][0]["base"]["capture"]["id"] = "capture-9"; });
            } },
        { "capture of another project",
            [](const QString &generation, const QString &) {
                rewritePayload(generation,
                    [](Json &p) { p["captures"][0]["current"]["capture"]["projectId"] = "p2"; });
            } },
        { "blob name other than its SHA-256",
            [](const QString &generation, const QString &) {
                rewritePayload(generation, [](Json &p) {
                    // The base side's blob name is well formed and its blob exists, but it holds
                    // photo(1) while the current side describes photo(7).
                    p["captures"][0]["current"]["blob"] = p["captures"][0]["base"]["blob"];
                });
            } },
        { "blob name not a SHA-256",
            [](const QString &generation, const QString &) {
                rewritePayload(generation,
                    [](Json &p) { p["captures"][0]["current"]["blob"] = "ABC.korvane"; });
            } },
        { "altered blob",
            [](const QString &, const QString &blob) {
                // ReadWrite keeps the content, so one byte at offset 10 changes while the length
                // stays the same. WriteOnly alone would empty the file.
                QFile file(blob);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.seek(10);
                file.write("!");
            } },
        { "missing blob", [](const QString &, const QString &blob) { QFile::remove(blob); } },
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        const auto store = newStore();
        const ViewerDraftScope scope = draftScope(QStringLiteral("window-a"));
        store->save(oneCaptureDraft(scope, QStringLiteral("older")));
        const ViewerCapture base = draftSide(QStringLiteral("capture-1"), photo(1));
        const ViewerCapture newer =
            draftSide(QStringLiteral("capture-1"), photo(7), { QStringLiteral("newer") });
        // Same scope and capture id as the older draft, but with another photo and note, so the
        // comparison below can tell which of the two was loaded.
        store->save(editDraft(scope, { draftCapture(base, newer) }));
        store->release(scope);

        // Blobs lie under "blobs/" and are named by the SHA-256 of their bytes, which gives the
        // path of the newer photo.
        damage.apply(newestGeneration(scopeFolder(scope)),
            scopeFolder(scope) + QStringLiteral("/blobs/") + photo(7).sha256);
        // Loading through another store makes the draft come from the files on disk, not from
        // anything the first store may still hold.
        EXPECT_EQ(
            newStore()->load(scope), asLoaded(oneCaptureDraft(scope, QStringLiteral("older"))));

        // Clean slate for the next case: a removal and the damaged blob written again.
        QDir(scopeFolder(scope)).removeRecursively();
    }
}
