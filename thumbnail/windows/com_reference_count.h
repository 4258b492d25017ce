#pragma once

#include <windows.h>

namespace korvane {

// The reference count of a COM object made with new, which it starts holding one reference
// of: AddRef and Release forward to it, and the last Release deletes the object.
template <typename Object>
class ComReferenceCount
{
public:
    ULONG add() { return static_cast<ULONG>(InterlockedIncrement(&m_count)); }
    ULONG release(Object *object)
    {
        const ULONG count = static_cast<ULONG>(InterlockedDecrement(&m_count));
        if (count == 0) {
            delete object;
        }
        return count;
    }

private:
    LONG m_count = 1;
};

} // namespace korvane
