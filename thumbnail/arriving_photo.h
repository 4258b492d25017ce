#pragma once

#include "inflate.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace korvane {

// A deflated photo's bytes while they are being inflated, so that its decoder can read the
// start of the photo while the rest is still being made: inflating then costs the thumbnail
// no time of its own. Bytes below the count the inflater has reported are final; a read past
// them waits. Shared, so that a decoder's stream may keep the bytes alive after the thumbnail
// run ends.
class ArrivingPhoto final : public InflateProgress
{
public:
    explicit ArrivingPhoto(size_t size);

    // The size the photo has once it has arrived whole.
    size_t size() const { return m_bytes.size(); }
    // Copies up to `count` bytes at `offset` once they have arrived: fewer only at the photo's
    // end, none from there on. False when the inflation failed before they arrived.
    bool readAt(uint64_t offset, uint8_t *buffer, uint32_t count, uint32_t &byteCountRead);
    // Waits for the end of the inflation; true when the whole photo arrived sound.
    bool waitForEnd();
    // The whole photo; only after waitForEnd gave true.
    std::span<const uint8_t> bytes() const { return m_bytes; }

    // The inflater's side: where it writes, how far it has got, and how it ended.
    std::span<uint8_t> target() { return m_bytes; }
    void produced(size_t byteCount) override;
    void finish(bool sound);

private:
    std::vector<uint8_t> m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<size_t> m_arrived{ 0 };
    bool m_ended = false;
    bool m_sound = false;
};

// Inflates one photo into an ArrivingPhoto on a worker thread of its own. The photo's own
// thread always ends before this object does; if no thread can be started the photo is
// inflated on the calling thread before the constructor returns.
class PhotoInflation
{
public:
    // `expectedSize` must be one inflateSizeIsPlausible accepts.
    PhotoInflation(std::vector<uint8_t> compressed, size_t expectedSize);
    ~PhotoInflation();
    PhotoInflation(const PhotoInflation &) = delete;
    PhotoInflation &operator=(const PhotoInflation &) = delete;

    const std::shared_ptr<ArrivingPhoto> &photo() const { return m_photo; }
    // Waits for the worker; true when the whole photo arrived sound.
    bool finish();

private:
    std::shared_ptr<ArrivingPhoto> m_photo;
    std::thread m_worker;
};

} // namespace korvane
