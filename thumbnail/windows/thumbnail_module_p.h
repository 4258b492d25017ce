#pragma once

#include <windows.h>

#include <objbase.h>

// What the two COM classes and the registration share inside the module.
namespace korvane {

// {6e25d238-62c4-44e0-b7ae-8b6e18dab173}
inline constexpr CLSID kProviderClassId = { 0x6e25d238, 0x62c4, 0x44e0,
    { 0xb7, 0xae, 0x8b, 0x6e, 0x18, 0xda, 0xb1, 0x73 } };

// Provider objects and class factories alive, plus LockServer(TRUE) calls not yet matched.
extern LONG moduleObjectCount;
// Kept on process attach; registration reads the module's path from it.
extern HINSTANCE moduleInstance;

// Makes a provider answering `interfaceId`; the result of IClassFactory::CreateInstance.
HRESULT createThumbnailProvider(REFIID interfaceId, void **result);

// The Win32 last error as an HRESULT. A failed call that left no error code must not turn
// into S_OK, so a code of zero gives `whenNoCode`.
HRESULT lastErrorResult(HRESULT whenNoCode);

} // namespace korvane
