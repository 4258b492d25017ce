/*
 * Turns catalog bytes into an immutable snapshot, or throws, and then resolves names against it.
 * `decode` parses and passes on to `fromJson`, which checks the top-level shape and the digest
 * before a `Builder` reads the entries. The order icons, tombstones, bindings is required:
 * tombstones are checked against the names the icons defined, and bindings against both. The data
 * is shared only in the last step, so a throw anywhere leaves no half-built snapshot behind.
 */
#include "markers/tarnel_icon_catalog_snapshot.h"

#include "base/failure.h"
#include "base/sha256.h"
#include "markers/tarnel_icon_canonical_json.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "model/tarnel_icon_svg.h"

#include <QByteArray>

namespace korvane {

namespace {

// The document and its canonical form each stay within 16 MiB.
constexpr qsizetype kMaxDocumentBytes = 16777216;
constexpr size_t kMaxIcons = 12288;
constexpr size_t kMaxTombstones = 32768;
constexpr size_t kMaxBindings = 32768;
constexpr qsizetype kMaxAliasesPerIcon = 8192;
// Revisions stay exact in every client, including ones that hold numbers as doubles.
constexpr std::uint64_t kMaxRevision = 9007199254740991ULL; // 2^53 - 1

const char *const kCatalogId = "tarnel-project-icons";

[[noreturn]] void fail(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

QString textOf(const Json &value)
{
    return qStringFromJson(value);
}

bool isLowerHexDigest(const Json &value)
{
    return value.is_string() && isSha256Hex(textOf(value));
}

bool isSemanticId(const Json &value)
{
    return value.is_string() && tarnelIconSemanticIdIsValid(textOf(value));
}

// An unsigned zero comes back as 0 rather than as nothing, so the caller has to apply its own
// lower bound. Reals are refused, even 3.0.
std::optional<std::uint64_t> positiveIntegerOf(const Json &value)
{
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    if (value.is_number_integer() && value.get<std::int64_t>() > 0) {
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    }
    return std::nullopt;
}

bool hasArray(const Json &object, const char *key, size_t maxSize)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_array() && it->size() <= maxSize;
}

void checkContract(const Json &object)
{
    const auto schema = object.find("schemaVersion");
    const auto catalogId = object.find("catalogId");
    const auto revision = object.find("revision");
    const auto digest = object.find("contentSha256");
    const auto bindings = object.find("bindings");
    // Each iterator is compared with end() before it is dereferenced, and && stops at the first
    // failure, so the terms cannot be reordered freely. A revision that is no integer becomes 0
    // through `value_or` and fails the lower bound.
    const bool valid = schema != object.end() && schema->is_number() && *schema == 1
        && catalogId != object.end() && catalogId->is_string() && *catalogId == kCatalogId
        && revision != object.end() && positiveIntegerOf(*revision).value_or(0) >= 1
        && positiveIntegerOf(*revision).value_or(0) <= kMaxRevision && digest != object.end()
        && isLowerHexDigest(*digest) && hasArray(object, "icons", kMaxIcons)
        && hasArray(object, "tombstones", kMaxTombstones) && bindings != object.end()
        && bindings->is_object() && bindings->size() <= kMaxBindings;
    if (!valid) {
        fail("Invalid icon catalog contract.");
    }
}

void checkIntegrity(const Json &object)
{
    // The digest cannot cover itself, so it is taken out of a copy. Unknown members stay in and
    // are covered: changing one breaks the match.
    Json withoutDigest = object;
    withoutDigest.erase("contentSha256");
    const std::string canonical = tarnelIconCanonicalJson(withoutDigest);
    if (canonical.size() > static_cast<size_t>(kMaxDocumentBytes)
        || tarnelIconSha256(canonical) != textOf(object.at("contentSha256"))) {
        fail("Icon catalog integrity mismatch.");
    }
}

} // namespace

struct TarnelIconCatalogSnapshot::Builder
{
    Data data;

    void addIcon(const Json &entry)
    {
        // `operator[]` on a const Json must not be given a missing key, so `contains` comes first
        // for each member.
        const bool shaped = entry.is_object() && entry.contains("svg") && entry["svg"].is_string()
            && entry.contains("sha256") && entry["sha256"].is_string() && entry.contains("aliases")
            && entry["aliases"].is_array();
        if (!shaped) {
            fail("Invalid icon catalog artwork.");
        }
        if (!entry.contains("id") || !isSemanticId(entry["id"])) {
            fail("Invalid icon catalog identity.");
        }
        TarnelCatalogArtwork artwork{ textOf(entry["id"]), textOf(entry["svg"]),
            textOf(entry["sha256"]) };
        // Compared as text: a digest in upper-case hexadecimal does not match.
        if (data.artworkIndex.contains(artwork.id)
            || artwork.sha256
                != sha256Hex(QByteArray::fromStdString(entry["svg"].get<std::string>()))) {
            // A second icon with an id already taken ends here too, with the same message.
            fail("Icon artwork integrity mismatch.");
        }
        validateTarnelIconSvg(artwork.svg);
        const QStringList aliases = readAliases(entry["aliases"], artwork.id);
        // The id is registered as a name of its own, so `addName` also catches an alias of one
        // icon that equals the id of another, whichever comes first.
        addName(artwork.id, artwork.id);
        for (const QString &alias : aliases) {
            addName(alias, artwork.id);
        }
        // The index is the list size before the append, which is the position the artwork is about
        // to take; appending first would make it one too high.
        data.artworkIndex.insert(artwork.id, data.artworks.size());
        data.artworks.append(std::move(artwork));
    }

    static QStringList readAliases(const Json &list, const QString &iconId)
    {
        QStringList aliases;
        for (const Json &alias : list) {
            if (!isSemanticId(alias)) {
                fail("Invalid icon catalog identity.");
            }
            aliases.append(textOf(alias));
        }
        // The set drops repeats: the aliases a, b, a give a set of 2 against a list of 3 and are
        // refused.
        if (aliases.size() > kMaxAliasesPerIcon || aliases.contains(iconId)
            || QSet<QString>(aliases.begin(), aliases.end()).size() != aliases.size()) {
            fail("Invalid icon aliases.");
        }
        return aliases;
    }

    void addName(const QString &name, const QString &iconId)
    {
        // Names are shared by all icons, so one name can never lead to two artworks.
        if (data.names.contains(name)) {
            fail("Ambiguous icon alias.");
        }
        data.names.insert(name, iconId);
    }

    void addTombstone(const Json &entry)
    {
        if (!isSemanticId(entry)) {
            fail("Invalid icon catalog identity.");
        }
        const QString id = textOf(entry);
        // Bindings have not been read yet, so `names` holds just icon ids and aliases here. A
        // tombstone therefore cannot be a live name, nor be listed twice.
        if (data.tombstones.contains(id) || data.names.contains(id)) {
            fail("Invalid icon tombstones.");
        }
        data.tombstones.insert(id);
    }

    // A binding may redirect an existing id or alias to another icon or to a tombstone.
    void addBinding(const std::string &key, const Json &value)
    {
        const QString name = QString::fromStdString(key);
        if (!tarnelIconSemanticIdIsValid(name) || !isSemanticId(value)) {
            fail("Invalid icon catalog identity.");
        }
        const QString target = textOf(value);
        // The target must itself be an icon id or a tombstone, not an alias or another binding.
        // This keeps resolution to a single lookup, without chains or cycles.
        if ((!data.artworkIndex.contains(target) && !data.tombstones.contains(target))
            || data.tombstones.contains(name)) {
            fail("Invalid icon binding.");
        }
        // `insert` replaces what `addIcon` stored: if b is an alias of icon a, the binding b to c
        // makes b designate c from now on.
        data.names.insert(name, target);
    }
};

TarnelIconCatalogSnapshot TarnelIconCatalogSnapshot::decode(const QByteArray &bytes)
{
    // Tested before parsing, so an oversized document costs no parsing work.
    if (bytes.isEmpty() || bytes.size() > kMaxDocumentBytes) {
        fail("Invalid icon catalog size.");
    }
    Json document;
    try {
        document = parseJson(bytes);
    } catch (const FormatException &) {
        fail("Invalid icon catalog JSON.");
    }
    return fromJson(document);
}

TarnelIconCatalogSnapshot TarnelIconCatalogSnapshot::fromJson(const Json &object)
{
    if (!object.is_object()) {
        fail("Invalid icon catalog.");
    }
    checkContract(object);
    checkIntegrity(object);

    Builder builder;
    // `checkContract` has shown that these members exist and have the right kind, which the
    // unchecked access here and below relies on.
    for (const Json &entry : object["icons"]) {
        builder.addIcon(entry);
    }
    for (const Json &entry : object["tombstones"]) {
        builder.addTombstone(entry);
    }
    const Json &bindings = object["bindings"];
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        builder.addBinding(it.key(), it.value());
    }
    // The optional holds a value and the cast cannot overflow, because `checkContract` limited the
    // revision to 1 through `kMaxRevision`.
    builder.data.revision = static_cast<qint64>(*positiveIntegerOf(object["revision"]));
    builder.data.contentSha256 = textOf(object["contentSha256"]);
    builder.data.document = object;
    return TarnelIconCatalogSnapshot(std::make_shared<const Data>(std::move(builder.data)));
}

// Looks up icon ids only, not aliases, and gives null for an unknown one. The pointer reaches into
// the shared data, so it is valid only while some copy of the snapshot lives.
const TarnelCatalogArtwork *TarnelIconCatalogSnapshot::artwork(const QString &iconId) const
{
    const auto it = m_data->artworkIndex.constFind(iconId);
    return it == m_data->artworkIndex.constEnd() ? nullptr : &m_data->artworks[*it];
}

TarnelIconResolution TarnelIconCatalogSnapshot::resolve(
    const QString &id, const QStringList &aliases) const
{
    QStringList candidates{ id };
    candidates += aliases;
    for (const QString &candidate : candidates) {
        // A name the catalog does not define stands for itself; tombstones not bound elsewhere are
        // found this way, and an unknown name simply falls through to the next candidate.
        const QString designated = m_data->names.value(candidate, candidate);
        if (m_data->tombstones.contains(candidate) || m_data->tombstones.contains(designated)) {
            return TarnelIconResolution::tombstoned();
        }
        if (const TarnelCatalogArtwork *found = artwork(designated)) {
            // The artwork is copied into the result, which may therefore outlive the snapshot.
            return { TarnelIconResolutionState::found, *found };
        }
    }
    return TarnelIconResolution::missing();
}

} // namespace korvane
