/*
 * Tests how a served icon catalog document is decoded into a snapshot, which faults are refused
 * with which message, and how the snapshot resolves an id. The helpers form a chain: unsealed()
 * builds the body, sealed() adds the digest of its canonical form, bytesOf() serialises it, and
 * refusal() turns the decoder's exception into text that can be compared. A document edited after
 * sealing has to be sealed again, or the content digest no longer matches it.
 */
#include "markers/tarnel_icon_catalog_snapshot.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "markers/tarnel_icon_canonical_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace korvane;

namespace {

// Shared by the icons that do not bring their own SVG, so several entries carry the same digest;
// the catalog accepts that.
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0h1\"/></svg>";

// The digest is computed from the given SVG, so even an entry with unsupported artwork is
// consistent in itself. Tests that need a mismatch change the finished entry.
Json iconEntry(const std::string &id, Json aliases = Json::array(), const std::string &svg = kSvg)
{
    return { { "id", id }, { "svg", svg },
        { "sha256", sha256Hex(QByteArray::fromStdString(svg)).toStdString() },
        { "aliases", std::move(aliases) } };
}

// Leaves out contentSha256, which the decoder requires, so the result has to pass through sealed()
// first.
Json unsealed(Json icons, Json tombstones = Json::array(), Json bindings = Json::object())
{
    return { { "schemaVersion", 1 }, { "catalogId", "tarnel-project-icons" }, { "revision", 7 },
        { "icons", std::move(icons) }, { "tombstones", std::move(tombstones) },
        { "bindings", std::move(bindings) } };
}

// Works on a copy, so the caller's document stays as it was and one base can be sealed many times.
Json sealed(Json document)
{
    // The digest covers the document without its own field. An old value left in place would be
    // hashed along with the rest, and sealing a document again would give a wrong digest.
    document.erase("contentSha256");
    document["contentSha256"] = tarnelIconSha256(tarnelIconCanonicalJson(document)).toStdString();
    return document;
}

// The layout written here does not matter for the digest, as the decoder brings the document into
// canonical form before it hashes.
QByteArray bytesOf(const Json &document)
{
    return QByteArray::fromStdString(document.dump());
}

// An empty result means that the document was accepted. Only FormatException is caught, so an
// exception of another type reaches the test and is not taken for a refusal.
std::optional<QString> refusal(const QByteArray &bytes)
{
    try {
        TarnelIconCatalogSnapshot::decode(bytes);
        return std::nullopt;
    } catch (const FormatException &error) {
        return error.message();
    }
}

} // namespace

TEST(TarnelIconCatalogSnapshot, AcceptsAWholeDocument)
{
    const Json document =
        sealed(unsealed(Json::array({ iconEntry("room.kitchen", { "room.name.kuhinja" }),
                            iconEntry("action.expand") }),
            Json::array({ "room.old" }), Json{ { "room.cooking", "room.kitchen" } }));
    const TarnelIconCatalogSnapshot snapshot = TarnelIconCatalogSnapshot::decode(bytesOf(document));

    EXPECT_EQ(snapshot.revision(), 7);
    EXPECT_EQ(snapshot.contentSha256().toStdString(), document["contentSha256"].get<std::string>());
    ASSERT_EQ(snapshot.artworks().size(), 2);
    // The artworks keep the order of the document: sorted by id, action.expand would come before
    // room.kitchen.
    EXPECT_EQ(snapshot.artworks()[0].id, QStringLiteral("room.kitchen"));
    EXPECT_EQ(snapshot.artworks()[1].id, QStringLiteral("action.expand"));
    // Aliases and bindings end up in the same map, each leading to the id of an icon.
    EXPECT_EQ(snapshot.names().value(QStringLiteral("room.name.kuhinja")),
        QStringLiteral("room.kitchen"));
    EXPECT_EQ(
        snapshot.names().value(QStringLiteral("room.cooking")), QStringLiteral("room.kitchen"));
    EXPECT_TRUE(snapshot.tombstones().contains(QStringLiteral("room.old")));
    EXPECT_EQ(snapshot.document(), document);
}

TEST(TarnelIconCatalogSnapshot, DigestCoversTheCanonicalFormOnly)
{
    // The digest of this literal canonical text, member order and layout as served aside.
    const QByteArray canonical = QByteArrayLiteral(
        "{\"bindings\":{},\"catalogId\":\"tarnel-project-icons\",\"extra\":{\"b\":2,\"a\":1.0},"
        "\"icons\":[],\"revision\":3,\"schemaVersion\":1.0,\"tombstones\":[]}");
    // The canonical form sorts nested members too, so a moves before b, and it keeps 1.0 as
    // written where a shorter form would be 1.
    const QByteArray canonicalSorted =
        QByteArray(canonical).replace("{\"b\":2,\"a\":1.0}", "{\"a\":1.0,\"b\":2}");
    // Hashes the literal text directly instead of calling tarnelIconCanonicalJson, so the expected
    // digest does not depend on the code that produces the canonical form.
    const QString digest = sha256Hex(canonicalSorted);
    // Differs from the canonical text in line breaks, blanks and member order, and carries the
    // digest in the middle; none of this may change the result.
    const QByteArray served = QByteArrayLiteral("{\n  \"tombstones\": [], \"icons\": [],\n"
                                                "  \"schemaVersion\": 1.0, \"revision\": 3,\n"
                                                "  \"extra\": {\"b\": 2, \"a\": 1.0},\n"
                                                "  \"contentSha256\": \"")
        + digest.toLatin1()
        + QByteArrayLiteral("\", \"catalogId\": \"tarnel-project-icons\", \"bindings\": {}\n}");
    // A schemaVersion of 1.0 is accepted, while a revision written as 5.0 is refused in the table
    // of the next test.
    const TarnelIconCatalogSnapshot snapshot = TarnelIconCatalogSnapshot::decode(served);
    EXPECT_EQ(snapshot.revision(), 3);
    EXPECT_EQ(snapshot.document()["extra"]["a"], 1.0);
}

TEST(TarnelIconCatalogSnapshot, RefusesDocumentsWithTheirMessage)
{
    using Edit = std::function<void(Json &)>;
    // The edits below count on this layout: icons[0] is room.kitchen with the alias room.k,
    // icons[1] is room.bath without aliases, and room.old is the only tombstone.
    const Json base =
        unsealed(Json::array({ iconEntry("room.kitchen", { "room.k" }), iconEntry("room.bath") }),
            Json::array({ "room.old" }));
    // Each row makes one edit to a sealed document and names the message it must cause. With
    // reseal set, the digest is renewed after the edit, so the refusal comes from the edited
    // member and not from a stale digest. The refused revisions include both ends of the range: 0,
    // and 2^53 = 9007199254740992, from which on a double can no longer tell every whole number
    // from the next.
    const struct
    {
        const char *name;
        Edit edit;
        bool reseal;
        const char *message;
    } cases[] = {
        { "revision written as 5.0", [](Json &d) { d["revision"] = 5.0; }, true,
            "Invalid icon catalog contract." },
        { "revision 0", [](Json &d) { d["revision"] = 0; }, true,
            "Invalid icon catalog contract." },
        { "revision 2^53", [](Json &d) { d["revision"] = 9007199254740992ULL; }, true,
            "Invalid icon catalog contract." },
        { "schema 2", [](Json &d) { d["schemaVersion"] = 2; }, true,
            "Invalid icon catalog contract." },
        { "other catalog", [](Json &d) { d["catalogId"] = "other"; }, true,
            "Invalid icon catalog contract." },
        { "bindings as array", [](Json &d) { d["bindings"] = Json::array(); }, true,
            "Invalid icon catalog contract." },
        { "no tombstones", [](Json &d) { d.erase("tombstones"); }, true,
            "Invalid icon catalog contract." },
        { "upper-case digest",
            [](Json &d) {
                // Only the letter case changes, yet the message is that of the contract and not
                // that of a mismatch. Sealing again would write the digest in lower case and undo
                // the edit, hence no reseal.
                d["contentSha256"] = QString::fromStdString(d["contentSha256"].get<std::string>())
                                         .toUpper()
                                         .toStdString();
            },
            false, "Invalid icon catalog contract." },
        { "changed after sealing", [](Json &d) { d["extra"] = 1; }, false,
            "Icon catalog integrity mismatch." },
        { "icon not an object", [](Json &d) { d["icons"].push_back("room.x"); }, true,
            "Invalid icon catalog artwork." },
        { "icon without aliases", [](Json &d) { d["icons"][1].erase("aliases"); }, true,
            "Invalid icon catalog artwork." },
        { "icon id not semantic", [](Json &d) { d["icons"][1]["id"] = "Room.Bath"; }, true,
            "Invalid icon catalog identity." },
        { "upper-case artwork digest",
            [](Json &d) {
                // The SVG stays as it was and the whole document is sealed again, so the letter
                // case of this one digest is the only fault.
                d["icons"][1]["sha256"] =
                    QString::fromStdString(d["icons"][1]["sha256"].get<std::string>())
                        .toUpper()
                        .toStdString();
            },
            true, "Icon artwork integrity mismatch." },
        { "repeated icon id", [](Json &d) { d["icons"][1]["id"] = "room.kitchen"; }, true,
            "Icon artwork integrity mismatch." },
        { "artwork refused by the SVG check",
            [](Json &d) {
                // iconEntry() supplies the right digest for this SVG, so it is the script element
                // that gets refused.
                d["icons"].push_back(iconEntry("room.x", Json::array(), "<svg><script/></svg>"));
            },
            true, "Unsupported icon SVG element." },
        { "alias not semantic", [](Json &d) { d["icons"][1]["aliases"] = { "Bath" }; }, true,
            "Invalid icon catalog identity." },
        { "alias equal to its id", [](Json &d) { d["icons"][1]["aliases"] = { "room.bath" }; },
            true, "Invalid icon aliases." },
        { "repeated alias",
            [](Json &d) {
                // The name is unused elsewhere, so the fault lies within one icon. A clash between
                // two icons has a different message, as the rows that follow show.
                d["icons"][1]["aliases"] = { "room.b", "room.b" };
            },
            true, "Invalid icon aliases." },
        { "alias equal to another icon's id",
            [](Json &d) { d["icons"][1]["aliases"] = { "room.kitchen" }; }, true,
            "Ambiguous icon alias." },
        { "alias equal to another icon's alias",
            [](Json &d) { d["icons"][1]["aliases"] = { "room.k" }; }, true,
            "Ambiguous icon alias." },
        { "tombstone that is an alias", [](Json &d) { d["tombstones"].push_back("room.k"); }, true,
            "Invalid icon tombstones." },
        { "repeated tombstone", [](Json &d) { d["tombstones"].push_back("room.old"); }, true,
            "Invalid icon tombstones." },
        { "tombstone not a text", [](Json &d) { d["tombstones"].push_back(1); }, true,
            "Invalid icon catalog identity." },
        { "binding to an alias", [](Json &d) { d["bindings"]["room.cook"] = "room.k"; }, true,
            "Invalid icon binding." },
        { "binding from a tombstone", [](Json &d) { d["bindings"]["room.old"] = "room.bath"; },
            true, "Invalid icon binding." },
        { "binding key not semantic", [](Json &d) { d["bindings"]["Cook"] = "room.bath"; }, true,
            "Invalid icon catalog identity." },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Starts from a fresh sealed copy, so no edit carries over to the next row and
        // contentSha256 exists for the edit that reads it.
        Json document = sealed(base);
        testCase.edit(document);
        if (testCase.reseal) {
            document = sealed(document);
        }
        // A document that is accepted by mistake shows up as "(accepted)" in the failure text,
        // next to the message that was expected.
        EXPECT_EQ(refusal(bytesOf(document)).value_or(QStringLiteral("(accepted)")).toStdString(),
            testCase.message);
    }
    // The unedited base has to pass; otherwise the refusals above could stem from the base and not
    // from the edits.
    EXPECT_FALSE(refusal(bytesOf(sealed(base))).has_value());
}

TEST(TarnelIconCatalogSnapshot, RefusesBytesThatAreNoCatalogObject)
{
    EXPECT_EQ(refusal(QByteArray()), QStringLiteral("Invalid icon catalog size."));
    // 16777217 is 16 * 1024 * 1024 + 1, one byte above 16 MiB. Blanks alone are no JSON either, so
    // the message shows that the size is checked before parsing.
    EXPECT_EQ(refusal(QByteArray(16777217, ' ')), QStringLiteral("Invalid icon catalog size."));
    EXPECT_EQ(refusal(QByteArrayLiteral("{\"a\":")), QStringLiteral("Invalid icon catalog JSON."));
    // The byte C3 opens a two-byte UTF-8 sequence, but a quotation mark follows it, so the text is
    // not valid UTF-8 and counts as broken JSON.
    EXPECT_EQ(refusal(QByteArrayLiteral("{\"a\":\"\xC3\"}")),
        QStringLiteral("Invalid icon catalog JSON."));
    EXPECT_EQ(refusal(QByteArrayLiteral("[]")), QStringLiteral("Invalid icon catalog."));
}

TEST(TarnelIconCatalogSnapshot, ResolvesThroughNamesBindingsAndTombstones)
{
    // The three bindings cover different cases: room.gone leads to a tombstone, room.hall is the
    // id of an icon with its own artwork, and room.k is already an alias of room.kitchen. In the
    // last two the binding takes precedence.
    const Json document = sealed(unsealed(Json::array({ iconEntry("room.kitchen", { "room.k" }),
                                              iconEntry("room.bath"), iconEntry("room.hall") }),
        Json::array({ "room.old" }),
        Json{ { "room.gone", "room.old" }, { "room.hall", "room.bath" },
            { "room.k", "room.bath" } }));
    const TarnelIconCatalogSnapshot snapshot = TarnelIconCatalogSnapshot::fromJson(document);
    const auto state = [&](const QString &id, const QStringList &aliases = {}) {
        return snapshot.resolve(id, aliases).state;
    };

    const TarnelIconResolution kitchen = snapshot.resolve(QStringLiteral("room.kitchen"));
    EXPECT_EQ(kitchen.state, TarnelIconResolutionState::found);
    EXPECT_EQ(kitchen.id(), QStringLiteral("room.kitchen"));
    // A binding redirects an alias and an icon's own id.
    EXPECT_EQ(snapshot.resolve(QStringLiteral("room.k")).id(), QStringLiteral("room.bath"));
    EXPECT_EQ(snapshot.resolve(QStringLiteral("room.hall")).id(), QStringLiteral("room.bath"));
    // The binding is followed to room.old, which is withdrawn, so the answer is tombstoned and not
    // missing.
    EXPECT_EQ(state(QStringLiteral("room.gone")), TarnelIconResolutionState::tombstoned);
    EXPECT_EQ(state(QStringLiteral("room.nothing")), TarnelIconResolutionState::missing);
    // A tombstone ends the search: room.bath has artwork, but it is not tried. Going on would
    // replace an icon that was withdrawn on purpose.
    EXPECT_EQ(state(QStringLiteral("room.old"), { QStringLiteral("room.bath") }),
        TarnelIconResolutionState::tombstoned);
    // A missing id, unlike a tombstone, lets the search go on to the aliases. The result carries
    // the id of the artwork found, not the id that was asked for.
    const TarnelIconResolution second =
        snapshot.resolve(QStringLiteral("room.nothing"), { QStringLiteral("room.kitchen") });
    EXPECT_EQ(second.id(), QStringLiteral("room.kitchen"));
    // The artwork is optional and empty here, so callers have to look at the state before they use
    // it.
    EXPECT_FALSE(TarnelIconResolution::missing().artwork.has_value());
}
