#pragma once

#include "base/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QByteArray;

namespace korvane {

// One icon's artwork as the catalog carries it. Aliases live only in the snapshot's names.
struct TarnelCatalogArtwork
{
    QString id;
    QString svg;
    QString sha256;

    bool operator==(const TarnelCatalogArtwork &) const = default;
};

enum class TarnelIconResolutionState { found, missing, tombstoned, unavailable };

struct TarnelIconResolution
{
    TarnelIconResolutionState state = TarnelIconResolutionState::missing;
    std::optional<TarnelCatalogArtwork> artwork; // only when found

    std::optional<QString> id() const
    {
        return artwork ? std::optional<QString>(artwork->id) : std::nullopt;
    }

    static TarnelIconResolution missing() { return { TarnelIconResolutionState::missing, {} }; }
    static TarnelIconResolution tombstoned()
    {
        return { TarnelIconResolutionState::tombstoned, {} };
    }
    static TarnelIconResolution unavailable()
    {
        return { TarnelIconResolutionState::unavailable, {} };
    }

    bool operator==(const TarnelIconResolution &) const = default;
};

// An accepted icon catalog document. A document is accepted whole or not at all: every
// artwork matches its digest and passes the SVG whitelist, and the whole document matches
// "contentSha256" over its canonical JSON. The snapshot never changes once built and
// copies share its data, so it can be handed between threads freely.
class TarnelIconCatalogSnapshot
{
public:
    // Whole acceptance from the document's bytes; throws FormatException with the
    // document's message. Pure, meant for a background worker.
    static TarnelIconCatalogSnapshot decode(const QByteArray &bytes);
    // The checks of a decoded JSON object (contract, integrity, icons, tombstones, bindings).
    static TarnelIconCatalogSnapshot fromJson(const Json &object);

    qint64 revision() const { return m_data->revision; }
    const QString &contentSha256() const { return m_data->contentSha256; }
    // Artworks in document order.
    const QList<TarnelCatalogArtwork> &artworks() const { return m_data->artworks; }
    const TarnelCatalogArtwork *artwork(const QString &iconId) const;
    const QSet<QString> &tombstones() const { return m_data->tombstones; }
    // Every name the document defines (icon ids, aliases, binding keys) to the icon id or
    // tombstone it designates.
    const QHash<QString, QString> &names() const { return m_data->names; }
    // The whole decoded document, "contentSha256" and unknown members included; the cache
    // writes it.
    const Json &document() const { return m_data->document; }

    // Tries the id, then each alias: a tombstone, or a name designating one, stops the
    // search as tombstoned; the first candidate with artwork is found; else missing.
    TarnelIconResolution resolve(const QString &id, const QStringList &aliases = {}) const;

private:
    struct Builder;
    struct Data
    {
        qint64 revision = 0;
        QString contentSha256;
        QList<TarnelCatalogArtwork> artworks;
        QHash<QString, qsizetype> artworkIndex;
        QSet<QString> tombstones;
        QHash<QString, QString> names;
        Json document;
    };

    explicit TarnelIconCatalogSnapshot(std::shared_ptr<const Data> data)
        : m_data(std::move(data))
    {
    }

    std::shared_ptr<const Data> m_data;
};

} // namespace korvane
