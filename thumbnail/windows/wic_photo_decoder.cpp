/*
 * Runs a photo through a chain of imaging-component objects: stream, decoder, first frame,
 * optional scaler, optional rotator and format converter. Both ways of opening end in openStream;
 * prepare links the later stages, and copyPixels pulls the result out of the last one. Each step
 * uses members filled by the one before, so opening, prepare and copyPixels must succeed in that
 * order. The bitmap sink supplies the memory for the pixels and owns it until release.
 */
#include "wic_photo_decoder.h"

#include "arriving_photo_stream.h"
#include "thumbnail_module_p.h"

#include <propidl.h>

#include <utility>

namespace korvane {
namespace {

constexpr uint32_t kNoOrientation = 1;

// One orientation query: 1..8 when it gives a usable value, 0 to try the next query, or
// kNoOrientation when it answered with something else.
uint32_t queryOrientation(IWICMetadataQueryReader *reader, const wchar_t *query)
{
    PROPVARIANT value;
    PropVariantInit(&value);
    if (FAILED(reader->GetMetadataByName(query, &value))) {
        return 0;
    }
    // Only 16-bit and 32-bit unsigned values are considered. A 16-bit 9 ends as 0, so the next
    // query is tried; a string or a 32-bit 70000 returns 1 and ends the search.
    uint32_t orientation = kNoOrientation;
    if (value.vt == VT_UI2) {
        orientation = value.uiVal;
    } else if (value.vt == VT_UI4 && value.ulVal <= 65535) {
        orientation = value.ulVal;
    } else {
        PropVariantClear(&value);
        return kNoOrientation;
    }
    PropVariantClear(&value);
    return orientation >= 1 && orientation <= 8 ? orientation : 0;
}

} // namespace

// COM must be initialized on the calling thread. InitializeFromMemory does not copy the bytes, so
// the photo's memory must outlive the decoding, which lasts until copyPixels is done.
HResult WicPhotoDecoder::open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height)
{
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
        IID_IWICImagingFactory, m_factory.putVoid());
    if (FAILED(result)) {
        return result;
    }
    if (FAILED(result = m_factory->CreateStream(m_stream.put()))) {
        return result;
    }
    // The package reader caps the photo at 200 MiB, so its size fits the 32-bit count.
    result = m_stream->InitializeFromMemory(
        const_cast<BYTE *>(photo.data()), static_cast<DWORD>(photo.size()));
    if (FAILED(result)) {
        return result;
    }
    return openStream(m_stream.get(), width, height);
}

HResult WicPhotoDecoder::openArriving(
    const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height)
{
    HRESULT result = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
        IID_IWICImagingFactory, m_factory.putVoid());
    if (FAILED(result)) {
        return result;
    }
    if (FAILED(result = createArrivingPhotoStream(photo, m_arrivingStream.put()))) {
        return result;
    }
    // From here on, reads by the decoder can wait for bytes that are not inflated yet, and a
    // failed inflation shows up as a failed read.
    return openStream(m_arrivingStream.get(), width, height);
}

HResult WicPhotoDecoder::openStream(IStream *stream, uint32_t &width, uint32_t &height)
{
    HRESULT result = m_factory->CreateDecoderFromStream(
        stream, nullptr, WICDecodeMetadataCacheOnLoad, m_decoder.put());
    if (FAILED(result)) {
        return result;
    }
    if (FAILED(result = m_decoder->GetFrame(0, m_frame.put()))) {
        return result;
    }
    UINT frameWidth = 0;
    UINT frameHeight = 0;
    if (FAILED(result = m_frame->GetSize(&frameWidth, &frameHeight))) {
        return result;
    }
    width = frameWidth;
    height = frameHeight;
    return S_OK;
}

uint32_t WicPhotoDecoder::exifOrientation()
{
    ComRef<IWICMetadataQueryReader> reader;
    if (FAILED(m_frame->GetMetadataQueryReader(reader.put())) || !reader) {
        return kNoOrientation;
    }
    // The first path finds the tag in a JPEG's APP1 block, the second in a directory at the top
    // level, as in TIFF. The first nonzero answer wins.
    for (const wchar_t *query : { L"/app1/ifd/{ushort=274}", L"/ifd/{ushort=274}" }) {
        const uint32_t orientation = queryOrientation(reader.get(), query);
        if (orientation != 0) {
            return orientation;
        }
    }
    return kNoOrientation;
}

HResult WicPhotoDecoder::prepare(const ThumbnailPlan &plan)
{
    // Tracks the end of the chain: each stage that is used takes it as input and then replaces it.
    // A frame scaled to 256 × 192 and turned by Rotate90 reaches the converter as 192 × 256.
    // Scaling comes first because the plan's scaled size is in the stored orientation.
    IWICBitmapSource *source = m_frame.get();
    HRESULT result = S_OK;
    if (plan.needsScaling) {
        if (FAILED(result = m_factory->CreateBitmapScaler(m_scaler.put()))) {
            return result;
        }
        result = m_scaler->Initialize(
            source, plan.scaledWidth, plan.scaledHeight, WICBitmapInterpolationModeFant);
        if (FAILED(result)) {
            return result;
        }
        source = m_scaler.get();
    }
    if (plan.transform != PhotoTransform::None) {
        if (FAILED(result = m_factory->CreateBitmapFlipRotator(m_flipRotator.put()))) {
            return result;
        }
        result = m_flipRotator->Initialize(
            source, static_cast<WICBitmapTransformOptions>(plan.transform));
        if (FAILED(result)) {
            return result;
        }
        source = m_flipRotator.get();
    }
    if (FAILED(result = m_factory->CreateFormatConverter(m_converter.put()))) {
        return result;
    }
    // Initialize links the converter to its source; the pixels are computed when CopyPixels asks
    // for them.
    return m_converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
        nullptr, 0.0, WICBitmapPaletteTypeCustom);
}

HResult WicPhotoDecoder::copyPixels(const PixelCanvas &canvas)
{
    // The null rectangle means the whole image. The buffer size covers full rows: a stride of 1024
    // and a height of 192 give 196608 bytes.
    const UINT stride = static_cast<UINT>(canvas.stride);
    return m_converter->CopyPixels(nullptr, stride, stride * canvas.height, canvas.pixels);
}

HResult DibBitmapSink::create(uint32_t width, uint32_t height, uint8_t *&pixels)
{
    // Frees a bitmap left from an earlier create, which would leak once m_bitmap is overwritten.
    discard();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is 4 × width bytes and already a multiple of four, so the DIB adds no
    // padding and the rows have the length the sink promises.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap == nullptr || bits == nullptr) {
        // The error code is read before discard, since DeleteObject could change it.
        const HRESULT result = lastErrorResult(E_OUTOFMEMORY);
        discard();
        return result;
    }
    pixels = static_cast<uint8_t *>(bits);
    return S_OK;
}

void DibBitmapSink::discard()
{
    if (m_bitmap != nullptr) {
        DeleteObject(std::exchange(m_bitmap, nullptr));
    }
}

HBITMAP DibBitmapSink::release()
{
    // Clearing the member hands the bitmap over: a later discard finds null and leaves the
    // caller's bitmap alone.
    return std::exchange(m_bitmap, nullptr);
}

} // namespace korvane
