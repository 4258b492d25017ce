// Module plumbing of the thumbnail provider: the entry point, the class factory, the
// unloading count and self-registration (a table of registry rows, written per user).

#include "thumbnail_module_p.h"

#include "com_reference_count.h"

#include <shlobj.h>

#include <new>
#include <string>
#include <vector>

namespace korvane {

LONG moduleObjectCount = 0;
HINSTANCE moduleInstance = nullptr;

HRESULT lastErrorResult(HRESULT whenNoCode)
{
    const DWORD code = GetLastError();
    if (code == ERROR_SUCCESS) {
        return whenNoCode;
    }
    return HRESULT_FROM_WIN32(code);
}

namespace {

// Registry keys under HKEY_CURRENT_USER (plain constants: nothing may throw while loading).
constexpr const wchar_t *kClassKey =
    L"Software\\Classes\\CLSID\\{6e25d238-62c4-44e0-b7ae-8b6e18dab173}";
constexpr const wchar_t *kServerKey =
    L"Software\\Classes\\CLSID\\{6e25d238-62c4-44e0-b7ae-8b6e18dab173}\\InprocServer32";
// The thumbnail-handler slot of the extension: the interface id of IThumbnailProvider.
constexpr const wchar_t *kHandlerKey =
    L"Software\\Classes\\.korvane\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";

// Longest module path we accept: the longest path Windows itself supports.
constexpr DWORD kMaxModulePath = 32768;

class KorvaneThumbnailClassFactory final : public IClassFactory
{
public:
    KorvaneThumbnailClassFactory() { InterlockedIncrement(&moduleObjectCount); }
    ~KorvaneThumbnailClassFactory() { InterlockedDecrement(&moduleObjectCount); }
    KorvaneThumbnailClassFactory(const KorvaneThumbnailClassFactory &) = delete;
    KorvaneThumbnailClassFactory &operator=(const KorvaneThumbnailClassFactory &) = delete;

    IFACEMETHODIMP QueryInterface(REFIID interfaceId, void **result) override
    {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        if (!IsEqualIID(interfaceId, IID_IUnknown) && !IsEqualIID(interfaceId, IID_IClassFactory)) {
            return E_NOINTERFACE;
        }
        *result = static_cast<IClassFactory *>(this);
        AddRef();
        return S_OK;
    }

    IFACEMETHODIMP_(ULONG) AddRef() override { return m_references.add(); }
    IFACEMETHODIMP_(ULONG) Release() override { return m_references.release(this); }

    IFACEMETHODIMP CreateInstance(IUnknown *outer, REFIID interfaceId, void **result) override
    {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        if (result == nullptr) {
            return E_POINTER;
        }
        return createThumbnailProvider(interfaceId, result);
    }

    IFACEMETHODIMP LockServer(BOOL lock) override
    {
        if (lock) {
            InterlockedIncrement(&moduleObjectCount);
        } else {
            InterlockedDecrement(&moduleObjectCount);
        }
        return S_OK;
    }

private:
    ComReferenceCount<KorvaneThumbnailClassFactory> m_references;
};

// The whole path of the loaded module. GetModuleFileNameW cuts a path that does not fit and
// still succeeds, so the buffer grows until the answer is shorter than the buffer.
HRESULT modulePath(std::wstring &path)
{
    if (moduleInstance == nullptr) {
        return lastErrorResult(E_UNEXPECTED);
    }
    for (DWORD capacity = MAX_PATH; capacity <= kMaxModulePath; capacity *= 2) {
        std::vector<wchar_t> buffer(capacity);
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(moduleInstance, buffer.data(), capacity);
        if (length == 0) {
            return lastErrorResult(E_FAIL);
        }
        if (length < capacity) {
            path.assign(buffer.data(), length);
            return S_OK;
        }
    }
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
}

struct RegistryRow
{
    const wchar_t *key;
    const wchar_t *valueName; // null for the key's default value
    std::wstring data;
};

HRESULT writeRow(const RegistryRow &row)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, row.key, 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return HRESULT_FROM_WIN32(status);
    }
    const DWORD byteCount =
        static_cast<DWORD>((row.data.size() + 1) * sizeof(wchar_t)); // with the final null
    status = RegSetValueExW(
        key, row.valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(row.data.c_str()), byteCount);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT deleteTree(const wchar_t *key)
{
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, key);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND
        || status == ERROR_PATH_NOT_FOUND) {
        return S_OK;
    }
    return HRESULT_FROM_WIN32(status);
}

} // namespace
} // namespace korvane

using namespace korvane;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        moduleInstance = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, void **result)
{
    if (!IsEqualCLSID(classId, kProviderClassId)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    if (result == nullptr) {
        return E_POINTER;
    }
    auto *factory = new (std::nothrow) KorvaneThumbnailClassFactory();
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    *result = nullptr;
    const HRESULT answer = factory->QueryInterface(interfaceId, result);
    factory->Release(); // a factory that was not handed out goes at once
    return answer;
}

STDAPI DllCanUnloadNow()
{
    return InterlockedCompareExchange(&moduleObjectCount, 0, 0) == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    try {
        std::wstring path;
        const HRESULT pathResult = modulePath(path);
        if (FAILED(pathResult)) {
            return pathResult;
        }
        const RegistryRow rows[] = {
            { kClassKey, nullptr, L"Korvane Thumbnail Provider" },
            { kServerKey, nullptr, path },
            { kServerKey, L"ThreadingModel", L"Both" },
            { kHandlerKey, nullptr, L"{6e25d238-62c4-44e0-b7ae-8b6e18dab173}" },
        };
        for (const RegistryRow &row : rows) {
            const HRESULT result = writeRow(row);
            if (FAILED(result)) {
                return result; // no roll-back: what was written stays
            }
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    HRESULT result = S_OK;
    try {
        // Only the handler slot and the class go; the extension and its ShellEx key stay.
        const HRESULT handlerResult = deleteTree(kHandlerKey);
        const HRESULT classResult = deleteTree(kClassKey);
        result = FAILED(handlerResult) ? handlerResult : classResult;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    if (SUCCEEDED(result)) {
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    return result;
}
