#include "editing/perspective/photo_warp.h"

#include "base/background_work.h"
#include "base/failure.h"
#include "editing/perspective/bicubic_sampler.h"
#include "editing/perspective/photo_decoder.h"
#include "editing/perspective/photo_perspective_exception.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// Opposite sides closer to parallel than this use the affine map.
constexpr double kAffineLimit = 1e-9;
// Output rows per parallel task.
constexpr int kRowsPerBand = 32;
constexpr int kPngLevel = 4;

double pixelDistance(QPointF p, QPointF q, QSize size)
{
    return std::hypot((p.x() - q.x()) * size.width(), (p.y() - q.y()) * size.height());
}

} // namespace

ProjectiveSampling ProjectiveSampling::fromCorners(const PerspectiveCorners &corners)
{
    const double x0 = corners[0].x(), y0 = corners[0].y();
    const double x1 = corners[1].x(), y1 = corners[1].y();
    const double x2 = corners[2].x(), y2 = corners[2].y();
    const double x3 = corners[3].x(), y3 = corners[3].y();
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;

    ProjectiveSampling map;
    if (std::abs(sx) > kAffineLimit || std::abs(sy) > kAffineLimit) {
        const double den = (x1 - x2) * (y3 - y2) - (x3 - x2) * (y1 - y2);
        if (std::abs(den) > kAffineLimit) {
            map.m_g = ((y3 - y2) * sx - (x3 - x2) * sy) / den;
            map.m_h = ((x1 - x2) * sy - sx * (y1 - y2)) / den;
        }
    }
    map.m_a = x1 - x0 + map.m_g * x1;
    map.m_b = x3 - x0 + map.m_h * x3;
    map.m_c = x0;
    map.m_d = y1 - y0 + map.m_g * y1;
    map.m_e = y3 - y0 + map.m_h * y3;
    map.m_f = y0;
    return map;
}

QPointF ProjectiveSampling::map(double u, double v) const
{
    // One division for both coordinates: the warp maps every output pixel.
    const double inverse = 1 / (m_g * u + m_h * v + 1);
    return QPointF((m_a * u + m_b * v + m_c) * inverse, (m_d * u + m_e * v + m_f) * inverse);
}

QSize perspectiveOutputSize(
    const PerspectiveCorners &corners, QSize photoSize, std::optional<int> maximumSide)
{
    const auto &[topLeft, topRight, bottomRight, bottomLeft] = corners;
    double width = std::max(pixelDistance(topLeft, topRight, photoSize),
        pixelDistance(bottomLeft, bottomRight, photoSize));
    double height = std::max(pixelDistance(topLeft, bottomLeft, photoSize),
        pixelDistance(topRight, bottomRight, photoSize));
    const double longer = std::max(width, height);
    if (maximumSide && longer > *maximumSide) {
        width *= *maximumSide / longer;
        height *= *maximumSide / longer;
    }
    const double roundedWidth = std::max(1.0, std::round(width));
    const double roundedHeight = std::max(1.0, std::round(height));
    // Checked in floating point first: a crafted size must not overflow the integers.
    if (!(roundedWidth <= kMaximumWarpSide && roundedHeight <= kMaximumWarpSide)
        || roundedWidth * roundedHeight > double(kMaximumWarpPixels)) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
    }
    return QSize(int(roundedWidth), int(roundedHeight));
}

namespace {

// The photo in a form the sampling reads: 32-bit, straight alpha.
QImage samplingSource(const QImage &photo)
{
    return (photo.format() == QImage::Format_RGB32 || photo.format() == QImage::Format_ARGB32)
        ? photo
        : photo.convertToFormat(QImage::Format_ARGB32);
}

// Fills rows of the corrected photo from the source photo, bicubic, into memory it is handed.
// Reads the source through a raw pointer taken once: bands of rows are filled on several
// threads, and constBits() on a shared image could detach it from under another band.
class WarpSampler
{
public:
    WarpSampler(const QImage &source, QSize outputSize, const PerspectiveCorners &corners)
        : m_source(source.constBits(), source.bytesPerLine(), source.width(), source.height())
        , m_lastColumn(source.width() - 1)
        , m_lastRow(source.height() - 1)
        , m_opaque(source.format() == QImage::Format_RGB32)
        , m_sampling(ProjectiveSampling::fromCorners(corners))
        , m_width(outputSize.width())
        , m_height(outputSize.height())
        , m_kernel(widestBicubicKernel())
    {
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Rows `first` to `end` (excluded), the first at `target`, each `stride` bytes further.
    void fillRows(int first, int end, uchar *target, qsizetype stride) const
    {
        std::vector<int> xs(static_cast<size_t>(m_width));
        std::vector<int> ys(static_cast<size_t>(m_width));
        for (int i = first; i < end; ++i) {
            fillRow(i, xs.data(), ys.data(), reinterpret_cast<QRgb *>(target));
            target += stride;
        }
    }

private:
    // The row's source positions first, then its samples.
    void fillRow(int i, int *xs, int *ys, QRgb *target) const
    {
        const double v = m_height > 1 ? double(i) / (m_height - 1) : 0.5;
        const double step = m_width > 1 ? 1.0 / (m_width - 1) : 0.0;
        for (int j = 0; j < m_width; ++j) {
            const double u = m_width > 1 ? j * step : 0.5;
            const QPointF photoPoint = m_sampling.map(u, v);
            xs[j] = m_source.fixedX(photoPoint.x() * m_lastColumn);
            ys[j] = m_source.fixedY(photoPoint.y() * m_lastRow);
        }
        m_source.sampleRow(xs, ys, m_width, target, m_opaque, m_kernel);
    }

    BicubicSampler m_source;
    int m_lastColumn;
    int m_lastRow;
    bool m_opaque;
    ProjectiveSampling m_sampling;
    int m_width;
    int m_height;
    BicubicKernel m_kernel;
};

// The bands of a warp on their way to the encoder, handed out in order to whoever asks: the
// pool's threads and the encoding thread, which fills a band itself rather than wait while one
// is left, so the warp ends even when the pool has no thread to spare. The bands take turns in
// a ring of `slots` buffers: a band is filled only once the encoder has released the band that
// used its buffer before, so the corrected photo is never held whole, and a band is still in
// the processor's caches when the encoder reads it.
class WarpBands
{
public:
    WarpBands(const WarpSampler &sampler, int slots)
        : m_sampler(sampler)
        , m_count((sampler.height() + kRowsPerBand - 1) / kRowsPerBand)
        , m_slots(std::clamp(slots, 1, m_count))
        , m_rowBytes(qsizetype(sampler.width()) * 4)
        , m_done(size_t(m_count))
    {
        const qsizetype bytes = m_rowBytes * kRowsPerBand * m_slots;
        m_buffer.reset(new (std::nothrow) uchar[size_t(bytes)]);
        if (!m_buffer) {
            throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
        }
    }

    int count() const { return m_count; }

    // No band is handed out any more.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_next = m_count;
        }
        m_changed.notify_all();
    }

    // Fills bands until none is left to take, waiting for the encoder while the ring is full.
    void help()
    {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_next >= m_count || hasFreeSlot(); });
                if (m_next >= m_count) {
                    return;
                }
            }
            fillNext();
        }
    }

    // Row `row` once its band is filled; the rows of earlier bands are no longer needed.
    const uchar *row(int row)
    {
        const int band = row / kRowsPerBand;
        if (band > m_released) {
            release(band);
        }
        while (!m_done[size_t(band)].load(std::memory_order_acquire)) {
            if (!fillNext()) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(
                    lock, [&] { return m_done[size_t(band)].load(std::memory_order_acquire); });
            }
        }
        return slot(band) + m_rowBytes * (row % kRowsPerBand);
    }

private:
    bool hasFreeSlot() const { return m_next < m_released + m_slots; }

    uchar *slot(int band) const
    {
        return m_buffer.get() + m_rowBytes * kRowsPerBand * (band % m_slots);
    }

    void release(int band)
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = band;
        }
        m_changed.notify_all();
    }

    // Fills the next band when its buffer is free; false when none is left or free.
    bool fillNext()
    {
        int band = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_next >= m_count || !hasFreeSlot()) {
                return false;
            }
            band = m_next++;
        }
        const int first = band * kRowsPerBand;
        m_sampler.fillRows(
            first, std::min(first + kRowsPerBand, m_sampler.height()), slot(band), m_rowBytes);
        {
            std::lock_guard lock(m_mutex);
            m_done[size_t(band)].store(true, std::memory_order_release);
        }
        m_changed.notify_all();
        return true;
    }

    const WarpSampler &m_sampler;
    const int m_count;
    const int m_slots;
    const qsizetype m_rowBytes;
    std::unique_ptr<uchar[]> m_buffer;
    std::vector<std::atomic_bool> m_done;
    int m_next = 0; // the next band to hand out
    int m_released = 0; // the bands before it are encoded
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

void checkWarpSource(const QImage &source)
{
    // The converted photo comes out null when memory runs short.
    if (source.isNull()) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
    }
}

} // namespace

QImage warpPerspective(const QImage &photo, const PerspectiveCorners &corners, QSize outputSize)
{
    const QImage source = samplingSource(photo);
    checkWarpSource(source);
    QImage output(outputSize, QImage::Format_ARGB32);
    if (output.isNull()) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::outputTooLarge);
    }
    const WarpSampler sampler(source, outputSize, corners);
    uchar *const bits = output.bits();
    const qsizetype stride = output.bytesPerLine();
    std::vector<std::pair<int, int>> bands;
    for (int first = 0; first < outputSize.height(); first += kRowsPerBand) {
        bands.emplace_back(first, std::min(first + kRowsPerBand, outputSize.height()));
    }
    // The calling worker takes part in the bands, so this cannot stall a busy pool.
    QtConcurrent::blockingMap(backgroundPool(), bands, [&](const std::pair<int, int> &band) {
        sampler.fillRows(band.first, band.second, bits + stride * band.first, stride);
    });
    return output;
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushPngBytes(png_structp) { }

void ignorePngWarning(png_structp, png_const_charp) { }

using PngRowSource = const uchar *(*)(void *context, int row) noexcept;

// Writes `height` rows of `width` pixels of QImage::Format_ARGB32 as an 8-bit RGBA PNG at zlib
// level 4 (on a 12-megapixel photo about four times faster than the default level, for a file a
// few per cent larger), taking each row from `rowOf` when it is due; false when libpng fails.
// libpng reports a failure by jumping back to the setjmp below, so nothing made after it here
// may need destroying.
bool writePngRows(QByteArray &png, int width, int height, void *context, PngRowSource rowOf)
{
    png_structp writer =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignorePngWarning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, &png, appendPngBytes, flushPngBytes);
    png_set_compression_level(writer, kPngLevel);
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(writer); // a pixel lies in memory as blue, green, red, alpha
#else
    png_set_swap_alpha(writer); // as alpha, red, green, blue
#endif
    for (int row = 0; row < height; ++row) {
        png_write_row(writer, const_cast<png_bytep>(rowOf(context, row)));
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

// The warp and its PNG at once: the pool's threads fill bands of rows while this thread
// encodes them in order, so the warp's cost hides under the encoder's, which keeps one thread
// busy whatever the others do.
QByteArray warpIntoPng(const QImage &photo, const PerspectiveCorners &corners, QSize outputSize)
{
    const QImage source = samplingSource(photo);
    checkWarpSource(source);
    const WarpSampler sampler(source, outputSize, corners);
    const int helperCount = std::max(0, backgroundPool()->maxThreadCount() - 1);
    // Two bands in the ring for each thread that fills them: one being filled, one waiting.
    WarpBands bands(sampler, 2 * (helperCount + 1));
    QList<QFuture<void>> helpers;
    for (int i = 0; i < std::min(helperCount, bands.count()); ++i) {
        helpers.append(QtConcurrent::run(backgroundPool(), [&bands] { bands.help(); }));
    }
    QByteArray png;
    const bool written = writePngRows(
        png, outputSize.width(), outputSize.height(), &bands, [](void *context, int row) noexcept {
            return static_cast<WarpBands *>(context)->row(row);
        });
    bands.stop(); // a failed encoder leaves bands that no longer matter
    for (QFuture<void> &helper : helpers) {
        helper.waitForFinished(); // they read the images
    }
    if (!written) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::encodingFailed);
    }
    return png;
}

} // namespace

QByteArray encodeCorrectedPhotoPng(const QImage &image)
{
    QImage pixels = image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    if (pixels.isNull()
        || !writePngRows(
            png, pixels.width(), pixels.height(), &pixels, [](void *context, int row) noexcept {
                return static_cast<const QImage *>(context)->constScanLine(row);
            })) {
        throw PhotoPerspectiveException::make(PhotoPerspectiveFailure::encodingFailed);
    }
    return png;
}

PhotoPerspectiveRenderResult renderPerspectivePhoto(
    const QByteArray &photoBytes, const PerspectiveCorners &corners, std::optional<int> maximumSide)
{
    const QString unreadable = QStringLiteral("Fotografije ni mogoče prebrati.");
    PhotoDecoder decoder(photoBytes);
    decoder.setAllocationLimitMiB(int(kMaximumWarpPixels * 4 / (1024 * 1024)));
    // The header tells the size, so an output beyond the limits fails before anything
    // large is allocated.
    const QSize headerSize = decoder.displayedSize();
    if (headerSize.isValid()) {
        perspectiveOutputSize(corners, headerSize, maximumSide);
    }
    const QImage photo = decoder.read();
    if (photo.isNull()) {
        throw FormatException(unreadable);
    }
    const QSize outputSize = perspectiveOutputSize(corners, photo.size(), maximumSide);
    PhotoPerspectiveRenderResult result;
    result.pngBytes = warpIntoPng(photo, corners, outputSize);
    result.width = outputSize.width();
    result.height = outputSize.height();
    return result;
}

} // namespace korvane
