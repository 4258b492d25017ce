#pragma once

#include "canvas/tarnel_icon_picture_cache.h"
#include "markers/icon_catalog/tarnel_icon_vector_picture.h"
#include "markers/tarnel_icon_catalog_snapshot.h"

#include <QFuture>
#include <QList>
#include <QPointer>

#include <memory>

namespace korvane {

class TarnelIconCatalogController;

// The catalog's artwork decoded into vector pictures for painters: at most 128, keyed by the
// artwork's digest (ids sharing an artwork share its picture), least recently used first out.
// Decoding runs queued on the UI thread; a result that arrives after a catalog change or an
// eviction is dropped. Painting never waits: it answers pending and `changed` follows when the
// picture is ready. Owned by its controller.
class TarnelIconCatalogPictures : public TarnelIconPictureCache
{
public:
    static inline constexpr qsizetype kMaxEntries = 128;

    explicit TarnelIconCatalogPictures(TarnelIconCatalogController *controller);
    ~TarnelIconCatalogPictures() override;

    // The artwork of `id` (no aliases), decoded ahead: painted once ready, else why not.
    QFuture<TarnelIconPaintResult> prepareSemantic(const QString &id);
    // The artwork of up to 128 distinct Material glyphs, decoded ahead.
    QFuture<void> prepareMaterial(const QList<MaterialIcon> &glyphs);

    TarnelIconPaintResult paintSemantic(
        SketchCanvas &canvas, const QString &id, const QRectF &rect);
    TarnelIconPaintResult paintMaterial(
        SketchCanvas &canvas, const MaterialIcon &icon, const QRectF &rect) override;

    // For screen elements: the ready picture of an artwork, or null while it loads or after
    // it failed (`failed` says which). Marks it recently used and starts a load when new.
    std::shared_ptr<const TarnelIconVectorPicture> pictureFor(
        const TarnelCatalogArtwork &artwork, bool *failed = nullptr);

    void dispose();
    bool isDisposed() const { return m_disposed; }

    // What the cache holds, least recently used first, and how many pictures it let go.
    QStringList digests() const;
    int disposedPictures() const { return m_disposedPictures; }

    // "material." and the glyph's code point in lower-case hexadecimal.
    static QString materialId(const MaterialIcon &icon);

private:
    struct Entry;

    std::shared_ptr<Entry> obtain(const TarnelCatalogArtwork &artwork);
    void startLoad(const TarnelCatalogArtwork &artwork, const std::shared_ptr<Entry> &entry);
    void catalogChanged();
    void release(const std::shared_ptr<Entry> &entry);
    void clear();

    QPointer<TarnelIconCatalogController> m_controller;
    QList<std::pair<QString, std::shared_ptr<Entry>>> m_entries; // least recently used first
    quint64 m_generation = 0;
    bool m_disposed = false;
    int m_disposedPictures = 0;
};

} // namespace korvane
