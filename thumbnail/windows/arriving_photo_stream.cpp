/*
 * Presents a photo that may still be inflating as a read-only COM stream. The stream holds a
 * shared photo and its own position: Read passes that position to the photo's readAt and advances
 * it by the bytes received, while Seek moves it without reading. Stat and seeks from the end take
 * the length from the photo's size(). Writing, resizing, copying and cloning are answered with
 * error codes.
 */
#include "arriving_photo_stream.h"

#include "com_reference_count.h"

#include <new>
#include <utility>

namespace korvane {
namespace {

class ArrivingPhotoStream final : public IStream
{
public:
    explicit ArrivingPhotoStream(std::shared_ptr<ArrivingPhoto> photo)
        : m_photo(std::move(photo))
    {
    }

    IFACEMETHODIMP QueryInterface(REFIID interfaceId, void **result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        // The three interfaces form one inheritance chain, so a single IStream pointer answers for
        // each.
        if (interfaceId == IID_IUnknown || interfaceId == IID_ISequentialStream
            || interfaceId == IID_IStream) {
            *result = static_cast<IStream *>(this);
            AddRef();
            return S_OK;
        }
        *result = nullptr;
        return E_NOINTERFACE;
    }

    IFACEMETHODIMP_(ULONG) AddRef() override { return m_references.add(); }
    IFACEMETHODIMP_(ULONG) Release() override { return m_references.release(this); }

    IFACEMETHODIMP Read(void *buffer, ULONG count, ULONG *countRead) override
    {
        if (countRead != nullptr) {
            *countRead = 0;
        }
        if (buffer == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        uint32_t read = 0;
        // On failure the position stays put and the caller's count stays zero.
        if (!m_photo->readAt(m_position, static_cast<uint8_t *>(buffer), count, read)) {
            return STG_E_READFAULT;
        }
        m_position += read;
        if (countRead != nullptr) {
            *countRead = read;
        }
        // A short read still succeeds, but with S_FALSE: at position 900, a request for 200 that
        // yields 100 moves to 1000 and returns S_FALSE.
        return read == count ? S_OK : S_FALSE;
    }

    IFACEMETHODIMP Write(const void *, ULONG, ULONG *countWritten) override
    {
        if (countWritten != nullptr) {
            *countWritten = 0;
        }
        return STG_E_ACCESSDENIED;
    }

    IFACEMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPosition) override
    {
        // The move counts from this base. With a size of 1000, STREAM_SEEK_END and -100 give 900,
        // while -1001 is refused and leaves the position alone. A target past the end is accepted.
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<int64_t>(m_position);
            break;
        case STREAM_SEEK_END:
            base = static_cast<int64_t>(m_photo->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // The photo is at most 200 MiB, so the sum cannot overflow for any sound move.
        if (move.QuadPart < -base || move.QuadPart > INT64_MAX - base) {
            return STG_E_INVALIDFUNCTION;
        }
        m_position = static_cast<uint64_t>(base + move.QuadPart);
        if (newPosition != nullptr) {
            newPosition->QuadPart = m_position;
        }
        return S_OK;
    }

    IFACEMETHODIMP SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    IFACEMETHODIMP CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override
    {
        return E_NOTIMPL;
    }
    IFACEMETHODIMP Commit(DWORD) override { return S_OK; }
    IFACEMETHODIMP Revert() override { return S_OK; }
    IFACEMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    IFACEMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }

    IFACEMETHODIMP Stat(STATSTG *statistics, DWORD) override
    {
        if (statistics == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *statistics = STATSTG{};
        // The name stays null from the zeroed struct, so the caller has no string to free,
        // whatever flag it passed.
        statistics->type = STGTY_STREAM;
        statistics->cbSize.QuadPart = m_photo->size();
        statistics->grfMode = STGM_READ;
        return S_OK;
    }

    IFACEMETHODIMP Clone(IStream **stream) override
    {
        if (stream != nullptr) {
            *stream = nullptr;
        }
        return E_NOTIMPL;
    }

private:
    ComReferenceCount<ArrivingPhotoStream> m_references;
    std::shared_ptr<ArrivingPhoto> m_photo;
    uint64_t m_position = 0;
};

} // namespace

HRESULT createArrivingPhotoStream(std::shared_ptr<ArrivingPhoto> photo, IStream **stream)
{
    if (stream == nullptr) {
        return E_POINTER;
    }
    *stream = new (std::nothrow) ArrivingPhotoStream(std::move(photo));
    // The object starts with a count of one and that reference goes to the caller, so no AddRef
    // follows.
    return *stream == nullptr ? E_OUTOFMEMORY : S_OK;
}

} // namespace korvane
