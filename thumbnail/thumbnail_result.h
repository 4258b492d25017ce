#pragma once

#include <cstdint>

namespace korvane {

// The core speaks in COM result codes so that the Windows shell can pass them on unchanged,
// but it must build without Windows headers: HResult has the layout of HRESULT.
using HResult = int32_t;

namespace thumbnail_result {

constexpr HResult fromBits(uint32_t bits)
{
    return static_cast<HResult>(bits);
}

inline constexpr HResult Ok = 0;
inline constexpr HResult False = 1;
inline constexpr HResult Pointer = fromBits(0x80004003); // E_POINTER
inline constexpr HResult NoInterface = fromBits(0x80004002); // E_NOINTERFACE
inline constexpr HResult OutOfMemory = fromBits(0x8007000E); // E_OUTOFMEMORY
inline constexpr HResult InvalidArgument = fromBits(0x80070057); // E_INVALIDARG
inline constexpr HResult Unexpected = fromBits(0x8000FFFF); // E_UNEXPECTED
inline constexpr HResult AlreadyInitialized = fromBits(0x800704DF); // ERROR_ALREADY_INITIALIZED
inline constexpr HResult InvalidPackage = fromBits(0x800703EE); // ERROR_FILE_INVALID
inline constexpr HResult EntryNotFound = fromBits(0x80070490); // ERROR_NOT_FOUND
inline constexpr HResult ReadFault = fromBits(0x8003001E); // STG_E_READFAULT

constexpr bool failed(HResult result)
{
    return result < 0;
}

} // namespace thumbnail_result
} // namespace korvane
