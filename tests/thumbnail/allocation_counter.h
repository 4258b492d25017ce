#pragma once

#include <cstddef>

namespace korvane::testing {

// The peak of the bytes allocated with operator new and not yet released, counted from the
// moment the watch starts. allocation_counter.cpp replaces the global operators new and delete,
// so only a test program that links it (and nothing else that replaces them) may use this.
class AllocationPeakWatch
{
public:
    AllocationPeakWatch();

    // Largest rise of the live bytes above the start, so far.
    size_t peakBytes() const;

private:
    size_t m_startBytes = 0;
};

} // namespace korvane::testing
