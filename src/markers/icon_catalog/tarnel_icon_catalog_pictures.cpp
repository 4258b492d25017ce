/*
 * Decodes catalog artwork on demand and keeps a limited number of pictures, keyed by artwork
 * digest, for painting. An id is resolved through the controller, its entry is fetched or created,
 * and decoding is queued on the event loop; painting reports "pending" until the picture is there,
 * and the change signal then tells painters to try again. Preparing takes the same path but
 * returns a future. A new catalog empties the store and raises a generation number, which makes
 * decodes queued earlier discard their results.
 */
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"

#include "base/when_finished.h"
#include "canvas/material_icon.h"
#include "canvas/sketch_canvas.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"

#include <QImage>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace korvane {

// Neither a picture nor the failed flag means the load is still pending, or that the picture was
// released. The promise finishes in both outcomes, so waiters must look at the other two fields
// afterwards.
struct TarnelIconCatalogPictures::Entry
{
    std::shared_ptr<const TarnelIconVectorPicture> picture;
    bool failed = false;
    std::shared_ptr<QPromise<void>> load = std::make_shared<QPromise<void>>();
};

namespace {

// Painters draw into screens, images and printers alike; twice the rectangle's size keeps
// the artwork sharp on high-density screens and in zoomed exports.
constexpr qreal kRasterScale = 2;

// Refuses NaN and infinite edges as well as empty or inverted rectangles; one that is 0 wide and
// 10 high is not usable.
bool usable(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right())
        && std::isfinite(rect.bottom()) && rect.left() < rect.right() && rect.top() < rect.bottom();
}

} // namespace

TarnelIconCatalogPictures::TarnelIconCatalogPictures(TarnelIconCatalogController *controller)
    : TarnelIconPictureCache(controller)
    , m_controller(controller)
{
    connect(controller, &TarnelIconCatalogController::changed, this, [this] { catalogChanged(); });
}

TarnelIconCatalogPictures::~TarnelIconCatalogPictures()
{
    dispose();
}

// The code point is written in lowercase hexadecimal without padding, so 0xE88A becomes
// "material.e88a". Catalog ids must match this spelling exactly.
QString TarnelIconCatalogPictures::materialId(const MaterialIcon &icon)
{
    return QStringLiteral("material.") + QString::number(quint32(icon.codePoint), 16);
}

// The list is ordered by use, least recent first. A hit moves its entry to the end, and eviction
// takes from the front. Both painting and preparing come through here, so either can start a load
// or push out another picture.
std::shared_ptr<TarnelIconCatalogPictures::Entry> TarnelIconCatalogPictures::obtain(
    const TarnelCatalogArtwork &artwork)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == artwork.sha256) {
            auto found = m_entries.takeAt(i);
            m_entries.append(found);
            return found.second;
        }
    }
    auto entry = std::make_shared<Entry>();
    m_entries.append({ artwork.sha256, entry });
    while (m_entries.size() > kMaxEntries) {
        release(m_entries.takeFirst().second);
    }
    // Started after the entry is in the list, because the load keeps its result only if it finds
    // the entry there.
    startLoad(artwork, entry);
    return entry;
}

void TarnelIconCatalogPictures::startLoad(
    const TarnelCatalogArtwork &artwork, const std::shared_ptr<Entry> &entry)
{
    entry->load->start();
    const quint64 generation = m_generation;
    // Queued behind the current task, so painting never waits for a decode.
    QTimer::singleShot(0, this, [this, artwork, entry, generation] {
        // A result is wanted only if the store is alive, the catalog has not changed since
        // queueing, and the entry has not been evicted. The generation alone would miss an
        // eviction.
        const auto current = [&] {
            return !m_disposed && generation == m_generation
                && std::any_of(m_entries.cbegin(), m_entries.cend(),
                    [&](const auto &held) { return held.second == entry; });
        };
        std::shared_ptr<const TarnelIconVectorPicture> picture;
        try {
            picture = decodeTarnelIconPicture(artwork.svg);
        } catch (const std::exception &) {
            picture = nullptr;
        }
        if (!current()) {
            m_disposedPictures += picture ? 1 : 0; // a late picture is let go unseen
            // The promise is finished even for a discarded result, otherwise callers of
            // prepareSemantic() would keep waiting.
            entry->load->finish();
            return;
        }
        // Painting scales by the picture's size, so one with an empty or non-finite size is
        // treated as a failed decode. A failed entry is not retried while it stays in the list.
        const bool sized = picture && std::isfinite(picture->size.width())
            && std::isfinite(picture->size.height()) && !picture->size.isEmpty();
        if (sized) {
            entry->picture = std::move(picture);
        } else {
            m_disposedPictures += picture ? 1 : 0;
            entry->failed = true;
        }
        // The outcome is stored before waiters are released, since they read it from the entry.
        entry->load->finish();
        Q_EMIT changed();
    });
}

QFuture<TarnelIconPaintResult> TarnelIconCatalogPictures::prepareSemantic(const QString &id)
{
    if (m_disposed || !m_controller) {
        return QtFuture::makeReadyFuture(TarnelIconPaintResult::failed);
    }
    const TarnelIconResolution resolution = m_controller->resolve(id);
    if (resolution.state == TarnelIconResolutionState::tombstoned) {
        return QtFuture::makeReadyFuture(TarnelIconPaintResult::tombstoned);
    }
    if (resolution.state != TarnelIconResolutionState::found) {
        return QtFuture::makeReadyFuture(TarnelIconPaintResult::missing);
    }
    const QString digest = resolution.artwork->sha256;
    const std::shared_ptr<Entry> entry = obtain(*resolution.artwork);
    // A watch of its own for each caller: entries are shared, and a future keeps one `then`.
    return continueOn(this, entry->load->future(), [this, entry, digest](QFuture<void>) {
        // Time may pass between the load and this continuation. An entry that was evicted
        // meanwhile reports failure, even if the same digest has since been loaded again under a
        // new entry.
        const bool stillHeld = !m_disposed
            && std::any_of(m_entries.cbegin(), m_entries.cend(),
                [&](const auto &held) { return held.first == digest && held.second == entry; });
        return stillHeld && entry->picture ? TarnelIconPaintResult::painted
                                           : TarnelIconPaintResult::failed;
    });
}

// Glyphs from other fonts and repeated ids are skipped. The returned future signals that loading
// has ended, not that it succeeded.
QFuture<void> TarnelIconCatalogPictures::prepareMaterial(const QList<MaterialIcon> &glyphs)
{
    QList<QFuture<TarnelIconPaintResult>> running;
    QSet<QString> seen;
    for (const MaterialIcon &glyph : glyphs) {
        const QString id = materialId(glyph);
        if (glyph.fontFamily != materialIconsFontFamily() || seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        running.append(prepareSemantic(id));
        // Going past the store's capacity would evict pictures requested earlier in this same
        // call.
        if (running.size() == kMaxEntries) {
            break;
        }
    }
    if (running.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }
    // Each of these is finished on this thread, where whenAll and then are safe.
    return QtFuture::whenAll(running.begin(), running.end()).then([](auto) {});
}

TarnelIconPaintResult TarnelIconCatalogPictures::paintSemantic(
    SketchCanvas &canvas, const QString &id, const QRectF &rect)
{
    if (m_disposed || !m_controller || !usable(rect)) {
        return TarnelIconPaintResult::failed;
    }
    const TarnelIconResolution resolution = m_controller->resolve(id);
    if (resolution.state == TarnelIconResolutionState::tombstoned) {
        return TarnelIconPaintResult::tombstoned;
    }
    if (resolution.state != TarnelIconResolutionState::found) {
        return TarnelIconPaintResult::missing;
    }
    const std::shared_ptr<Entry> entry = obtain(*resolution.artwork);
    if (!entry->picture) {
        // The first paint of an artwork normally ends here with "pending", having queued the
        // decode through obtain().
        return entry->failed ? TarnelIconPaintResult::failed : TarnelIconPaintResult::pending;
    }
    // Fits the picture inside the rectangle and centres it. A 24 by 24 picture in a 40 by 20
    // rectangle is drawn 20 by 20, starting 10 from the left, from a 40 by 40 pixel image.
    const QSizeF size = entry->picture->size.scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const QSize pixels(std::max(1, int(std::ceil(size.width() * kRasterScale))),
        std::max(1, int(std::ceil(size.height() * kRasterScale))));
    canvas.save();
    canvas.clipRect(rect);
    canvas.drawImage(target, tintedTarnelIconImage(*entry->picture, pixels, Qt::black));
    canvas.restore();
    return TarnelIconPaintResult::painted;
}

TarnelIconPaintResult TarnelIconCatalogPictures::paintMaterial(
    SketchCanvas &canvas, const MaterialIcon &icon, const QRectF &rect)
{
    if (icon.fontFamily != materialIconsFontFamily()) {
        return TarnelIconPaintResult::missing;
    }
    return paintSemantic(canvas, materialId(icon), rect);
}

// A null result with *failed false means the picture is still loading and the caller can ask again
// after the change signal. After disposal the answer is null with *failed true.
std::shared_ptr<const TarnelIconVectorPicture> TarnelIconCatalogPictures::pictureFor(
    const TarnelCatalogArtwork &artwork, bool *failed)
{
    if (m_disposed) {
        if (failed) {
            *failed = true;
        }
        return nullptr;
    }
    const std::shared_ptr<Entry> entry = obtain(artwork);
    if (failed) {
        *failed = entry->failed;
    }
    return entry->picture;
}

// Drops only the store's reference; a caller still holding the pointer from pictureFor() keeps its
// picture. The check keeps an entry without a picture, or one released before, from being counted.
void TarnelIconCatalogPictures::release(const std::shared_ptr<Entry> &entry)
{
    if (entry->picture) {
        entry->picture.reset();
        ++m_disposedPictures;
    }
}

void TarnelIconCatalogPictures::clear()
{
    for (const auto &held : std::as_const(m_entries)) {
        release(held.second);
    }
    m_entries.clear();
}

void TarnelIconCatalogPictures::catalogChanged()
{
    if (m_disposed) {
        return;
    }
    // Raised before clearing, so queued decodes of the former catalog no longer count as current.
    // The signal comes last, when painters can resolve against the new catalog and refill the
    // empty store.
    ++m_generation;
    clear();
    Q_EMIT changed();
}

void TarnelIconCatalogPictures::dispose()
{
    if (m_disposed) {
        return;
    }
    // Set first, so queued loads discard their pictures and later calls report failure.
    // Disconnecting from the controller stops catalog changes from reaching this object.
    m_disposed = true;
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
    }
    clear();
    disconnect(this, &TarnelIconPictureCache::changed, nullptr, nullptr);
}

// Lists the held digests from least to most recently used, including entries that are still
// loading or have failed.
QStringList TarnelIconCatalogPictures::digests() const
{
    QStringList held;
    for (const auto &entry : m_entries) {
        held << entry.first;
    }
    return held;
}

} // namespace korvane
