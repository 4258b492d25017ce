#pragma once

#include "com_ref.h"

#include "thumbnail/thumbnail_photo.h"

#include <windows.h>

#include <wincodec.h>

namespace korvane {

// The photo decoder of the Windows provider: the imaging component decodes the first frame,
// scales it with the Fant filter in its stored orientation, turns it and converts it to
// premultiplied BGRA. The bytes of a photo opened whole must outlive the decoder; a photo still
// arriving is read through a stream that keeps it.
class WicPhotoDecoder final : public ThumbnailPhotoDecoder
{
public:
    HResult open(std::span<const uint8_t> photo, uint32_t &width, uint32_t &height) override;
    HResult openArriving(
        const std::shared_ptr<ArrivingPhoto> &photo, uint32_t &width, uint32_t &height) override;
    uint32_t exifOrientation() override;
    HResult prepare(const ThumbnailPlan &plan) override;
    HResult copyPixels(const PixelCanvas &canvas) override;

private:
    HResult openStream(IStream *stream, uint32_t &width, uint32_t &height);

    ComRef<IWICImagingFactory> m_factory;
    ComRef<IWICStream> m_stream;
    ComRef<IStream> m_arrivingStream;
    ComRef<IWICBitmapDecoder> m_decoder;
    ComRef<IWICBitmapFrameDecode> m_frame;
    ComRef<IWICBitmapScaler> m_scaler;
    ComRef<IWICBitmapFlipRotator> m_flipRotator;
    ComRef<IWICFormatConverter> m_converter;
};

// A top-down 32-bit DIB section; deleted unless released to the caller.
class DibBitmapSink final : public ThumbnailBitmapSink
{
public:
    DibBitmapSink() = default;
    ~DibBitmapSink() override { discard(); }
    DibBitmapSink(const DibBitmapSink &) = delete;
    DibBitmapSink &operator=(const DibBitmapSink &) = delete;

    HResult create(uint32_t width, uint32_t height, uint8_t *&pixels) override;
    void discard() override;
    HBITMAP release();

private:
    HBITMAP m_bitmap = nullptr;
};

} // namespace korvane
