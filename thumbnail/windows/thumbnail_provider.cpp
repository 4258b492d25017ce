/*
 * Connects the shell's two thumbnail calls to the package code. Initialize stores the stream once;
 * GetThumbnail wraps it in a package source, adds a decoder and a bitmap sink made for that call,
 * and hands the finished bitmap to the caller. Initialize must succeed first, otherwise
 * GetThumbnail returns E_UNEXPECTED. The reference count that createThumbnailProvider starts
 * decides when the stream is released.
 */
#include "thumbnail_module_p.h"

#include "com_reference_count.h"
#include "stream_package_source.h"
#include "wic_photo_decoder.h"

#include "thumbnail/package_thumbnail.h"

#include <propsys.h>
#include <thumbcache.h>

#include <new>

namespace korvane {
namespace {

// {b824b49d-22ac-4161-ac8a-9916e8fa3f7f}
constexpr IID kInitializeWithStreamId = { 0xb824b49d, 0x22ac, 0x4161,
    { 0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f } };
// {e357fccd-a995-4576-b01f-234630154e96}
constexpr IID kThumbnailProviderId = { 0xe357fccd, 0xa995, 0x4576,
    { 0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96 } };

constexpr HRESULT kAlreadyInitialized = HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);

// The shell's thumbnail object for one package file. IInitializeWithStream is its primary
// interface (and its IUnknown); IThumbnailProvider shares the object and its count. It holds
// one reference on the stream from the first successful Initialize until it is destroyed, and
// keeps nothing else between calls.
class KorvaneThumbnailProvider final : public IInitializeWithStream, public IThumbnailProvider
{
public:
    // Counted while alive, so that DllCanUnloadNow answers S_FALSE and the module's code stays
    // loaded under the object.
    KorvaneThumbnailProvider() { InterlockedIncrement(&moduleObjectCount); }
    ~KorvaneThumbnailProvider()
    {
        if (m_stream != nullptr) {
            m_stream->Release();
        }
        InterlockedDecrement(&moduleObjectCount);
    }
    KorvaneThumbnailProvider(const KorvaneThumbnailProvider &) = delete;
    KorvaneThumbnailProvider &operator=(const KorvaneThumbnailProvider &) = delete;

    IFACEMETHODIMP QueryInterface(REFIID interfaceId, void **result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        // Both bases derive from IUnknown, so a cast has to pick one. IUnknown goes through
        // IInitializeWithStream each time, because COM identity requires the same pointer for
        // every such query.
        if (IsEqualIID(interfaceId, IID_IUnknown)
            || IsEqualIID(interfaceId, kInitializeWithStreamId)) {
            *result = static_cast<IInitializeWithStream *>(this);
        } else if (IsEqualIID(interfaceId, kThumbnailProviderId)) {
            *result = static_cast<IThumbnailProvider *>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    IFACEMETHODIMP_(ULONG) AddRef() override { return m_references.add(); }
    IFACEMETHODIMP_(ULONG) Release() override { return m_references.release(this); }

    IFACEMETHODIMP Initialize(IStream *stream, DWORD /*accessMode*/) override
    {
        if (stream == nullptr) {
            return E_INVALIDARG;
        }
        // The first stream wins even against a racing second Initialize.
        stream->AddRef();
        // Stores the stream only if the member is still null, in one atomic step. The reference is
        // taken beforehand so that m_stream never holds a stream without one; the loser gives its
        // reference back.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void **>(&m_stream), stream, nullptr)
            != nullptr) {
            stream->Release();
            return kAlreadyInitialized;
        }
        return S_OK;
    }

    IFACEMETHODIMP GetThumbnail(
        UINT requestedSize, HBITMAP *bitmap, WTS_ALPHATYPE *alphaType) override
    {
        if (bitmap == nullptr || alphaType == nullptr) {
            return E_POINTER;
        }
        *bitmap = nullptr;
        *alphaType = WTSAT_UNKNOWN;
        IStream *stream = m_stream;
        if (stream == nullptr) {
            return E_UNEXPECTED;
        }
        // No C++ exception may cross the COM boundary, so each becomes a result code here.
        try {
            StreamPackageSource source(stream);
            WicPhotoDecoder decoder;
            DibBitmapSink sink;
            const HRESULT result = makePackageThumbnail(source, requestedSize, decoder, sink);
            // On failure the caller keeps the null bitmap and WTSAT_UNKNOWN set above. On success
            // release() passes ownership of the bitmap to the caller.
            if (FAILED(result)) {
                return result;
            }
            *bitmap = sink.release();
            *alphaType = WTSAT_ARGB;
            return S_OK;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    ComReferenceCount<KorvaneThumbnailProvider> m_references;
    IStream *m_stream = nullptr;
};

} // namespace

HRESULT createThumbnailProvider(REFIID interfaceId, void **result)
{
    auto *provider = new (std::nothrow) KorvaneThumbnailProvider();
    if (provider == nullptr) {
        return E_OUTOFMEMORY;
    }
    *result = nullptr;
    // When QueryInterface succeeds, the count goes from 1 to 2 and Release brings it back to 1.
    // For an unsupported interface it goes from 1 to 0, which deletes the provider.
    const HRESULT answer = provider->QueryInterface(interfaceId, result);
    provider->Release(); // a provider that was not handed out goes at once
    return answer;
}

} // namespace korvane
