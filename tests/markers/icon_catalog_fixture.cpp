/*
 * Builds icon artwork and complete catalog documents whose digests match their content. Each icon
 * carries the digest of its own SVG, and a last digest seals the whole document.
 */
#include "icon_catalog_fixture.h"

#include "base/json.h"
#include "base/sha256.h"
#include "markers/tarnel_icon_canonical_json.h"

namespace korvane::testing {

QString iconSvg(int variant)
{
    // A filled square; the id makes every variant's digest its own.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                          "<path id=\"v%1\" d=\"M4 4h16v16h-16z\"/></svg>")
        .arg(variant);
}

QByteArray catalogBytes(
    qint64 revision, const QList<CatalogIcon> &icons, const QStringList &tombstones)
{
    // Explicit arrays, so that an empty list is written as [] and not as null.
    Json iconList = Json::array();
    for (const CatalogIcon &icon : icons) {
        Json aliases = Json::array();
        for (const QString &alias : icon.aliases) {
            aliases.push_back(alias.toStdString());
        }
        iconList.push_back({ { "id", icon.id.toStdString() }, { "svg", icon.svg.toStdString() },
            { "sha256", sha256Hex(icon.svg).toStdString() }, { "aliases", aliases } });
    }
    Json tombstoneList = Json::array();
    for (const QString &id : tombstones) {
        tombstoneList.push_back(id.toStdString());
    }
    Json document = { { "schemaVersion", 1 }, { "catalogId", "tarnel-project-icons" },
        { "revision", revision }, { "icons", iconList }, { "tombstones", tombstoneList },
        { "bindings", Json::object() } };
    // Computed last and before the key exists, so the seal covers every other field but not
    // itself. It is taken over the canonical form, not over the indented bytes returned below.
    document["contentSha256"] = tarnelIconSha256(tarnelIconCanonicalJson(document)).toStdString();
    return QByteArray::fromStdString(document.dump(2));
}

} // namespace korvane::testing
