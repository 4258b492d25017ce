// Drives korvane_thumbnail_provider.dll the way the shell does, on Windows or under wine:
//   thumbnail_provider_test <fixture folder> <dll> <long-path folder>
// The fixture folder holds the packages and the expected thumbnail that thumbnail_reference
// made natively; the thumbnail made here is written beside them as actual.bmp.

#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <thumbcache.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The same id is spelled out as text in kClassKey, kServerKey and in the handler value that
// checkRegistration expects; all of them have to change together.
const CLSID kProviderClassId = { 0x6e25d238, 0x62c4, 0x44e0,
    { 0xb7, 0xae, 0x8b, 0x6e, 0x18, 0xda, 0xb1, 0x73 } };
const IID kInitializeWithStreamId = { 0xb824b49d, 0x22ac, 0x4161,
    { 0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f } };
// Also the last part of kHandlerKey, under which a file extension names its thumbnail handler.
const IID kThumbnailProviderId = { 0xe357fccd, 0xa995, 0x4576,
    { 0xb0, 0x1f, 0x23, 0x46, 0x30, 0x15, 0x4e, 0x96 } };
const CLSID kForeignClassId = { 0x12345678, 0x1234, 0x1234, { 1, 2, 3, 4, 5, 6, 7, 8 } };

// These key paths are relative to HKEY_CURRENT_USER, which readValue and keyExists open them
// under.
const wchar_t *const kClassKey =
    L"Software\\Classes\\CLSID\\{6e25d238-62c4-44e0-b7ae-8b6e18dab173}";
const wchar_t *const kServerKey =
    L"Software\\Classes\\CLSID\\{6e25d238-62c4-44e0-b7ae-8b6e18dab173}\\InprocServer32";
const wchar_t *const kHandlerKey =
    L"Software\\Classes\\.korvane\\ShellEx\\{e357fccd-a995-4576-b01f-234630154e96}";
const wchar_t *const kShellExKey = L"Software\\Classes\\.korvane\\ShellEx";

using GetClassObjectFunction = HRESULT(WINAPI *)(REFCLSID, REFIID, void **);
using PlainFunction = HRESULT(WINAPI *)();

// Every check adds to one of these two counters, and the failed one decides the exit code.
int passed = 0;
int failed = 0;

// Records a failure and carries on, so a caller that needs the checked thing afterwards has to
// test for it again and return, as is done after a null provider or factory.
void check(bool ok, const char *what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what);
    }
}

// Prints both codes in hex before the failure line, and counts as one check.
void checkResult(HRESULT actual, HRESULT expected, const char *what)
{
    if (actual != expected) {
        std::printf("  got 0x%08lX, want 0x%08lX\n", static_cast<unsigned long>(actual),
            static_cast<unsigned long>(expected));
    }
    check(actual == expected, what);
}

std::wstring joined(const std::wstring &folder, const wchar_t *name)
{
    return folder + L"\\" + name;
}

// Returns an empty vector when the file cannot be opened, so a missing fixture looks like an empty
// one. Most missing fixtures therefore surface later as an unexpected HRESULT.
std::vector<unsigned char> readFile(const std::wstring &path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return bytes;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // Trims to what was really read, so that a short read leaves no zero bytes at the end.
    bytes.resize(read);
    return bytes;
}

// The caller owns the one reference returned. The bytes are copied, so the vector may go away
// while the stream lives.
IStream *streamOver(const std::vector<unsigned char> &bytes)
{
    // Asking for zero bytes of movable memory gives a block that cannot be locked, so an empty
    // package still gets one byte; SetSize below brings the stream back to length 0.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() == 0 ? 1 : bytes.size());
    void *target = GlobalLock(memory);
    if (!bytes.empty()) {
        std::memcpy(target, bytes.data(), bytes.size());
    }
    GlobalUnlock(memory);
    IStream *stream = nullptr;
    // TRUE hands the memory to the stream, which frees it on its last Release.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        return nullptr;
    }
    // A global block may be larger than requested, and the stream first takes its length from the
    // block. Without this the package could seem to have stray bytes after its end, where a zip
    // keeps its directory record.
    ULARGE_INTEGER size{};
    size.QuadPart = bytes.size();
    stream->SetSize(size);
    return stream;
}

struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // B, G, R, A, top-down, no padding
};

// 32-bit BMP with a negative height (top-down), as thumbnail_reference writes it.
bool writeBmp(const std::wstring &path, const Bitmap &bitmap)
{
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = bitmap.width;
    // Negative means the first row in the file is the top one, which is the order of the pixels
    // vector.
    info.biHeight = -bitmap.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // Stored low byte first, this is the "BM" that opens a bitmap file.
    file.bfType = 0x4D42;
    // 14 + 40 = 54 bytes, with no palette between the headers and the pixels.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = static_cast<DWORD>(file.bfOffBits + bitmap.pixels.size());
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    WriteFile(handle, &file, sizeof(file), &written, nullptr);
    WriteFile(handle, &info, sizeof(info), &written, nullptr);
    WriteFile(
        handle, bitmap.pixels.data(), static_cast<DWORD>(bitmap.pixels.size()), &written, nullptr);
    CloseHandle(handle);
    return true;
}

// Reads only the narrow form that writeBmp and thumbnail_reference produce, not bitmap files in
// general. False means missing, too short, not 32-bit or bottom-up.
bool readBmp(const std::wstring &path, Bitmap &bitmap)
{
    const std::vector<unsigned char> bytes = readFile(path);
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER info{};
    // Copied out because the header starts at byte 14, which is not aligned for its 32-bit fields.
    std::memcpy(&info, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof(info));
    if (info.biBitCount != 32 || info.biHeight >= 0) {
        return false;
    }
    bitmap.width = info.biWidth;
    bitmap.height = -info.biHeight;
    // Takes the pixels to follow the headers directly and does not consult bfOffBits, so a writer
    // that put anything in between would break this reader.
    const size_t offset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    const size_t size = static_cast<size_t>(bitmap.width) * bitmap.height * 4;
    // Checked before the copy, so a file cut short is refused instead of being read past its end.
    // Extra bytes at the end are ignored.
    if (bytes.size() < offset + size) {
        return false;
    }
    bitmap.pixels.assign(bytes.begin() + offset, bytes.begin() + offset + size);
    return true;
}

// Copies the pixels out, so the handle may be deleted as soon as this returns. It neither takes
// nor frees the handle.
bool bitmapOf(HBITMAP handle, Bitmap &bitmap)
{
    DIBSECTION section{};
    // For a bitmap that is not a DIB section GetObject fills in only the smaller BITMAP structure
    // and returns that size, so comparing with the full size tells the two apart.
    if (GetObjectW(handle, sizeof(section), &section) != sizeof(section)
        || section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32) {
        std::printf("  not a 32-bit DIB section\n");
        return false;
    }
    bitmap.width = section.dsBm.bmWidth;
    bitmap.height = section.dsBm.bmHeight;
    const auto *bits = static_cast<const unsigned char *>(section.dsBm.bmBits);
    bitmap.pixels.assign(bits, bits + static_cast<size_t>(bitmap.width) * bitmap.height * 4);
    // GetObject does not tell top-down from bottom-up reliably; the comparison with the
    // expected thumbnail does, since a bottom-up bitmap would come out upside down.
    return section.dsBm.bmWidthBytes == bitmap.width * 4;
}

// Nothing here frees the library; wmain calls FreeLibrary itself, and the function pointers are
// dead from then on.
struct Module
{
    HMODULE handle = nullptr;
    GetClassObjectFunction getClassObject = nullptr;
    PlainFunction canUnloadNow = nullptr;
    PlainFunction registerServer = nullptr;
    PlainFunction unregisterServer = nullptr;

    template <typename Function>
    Function procedure(const char *name) const
    {
        // Goes through void * because GetProcAddress returns a generic function pointer type. A
        // missing export stays null through both casts, and load relies on that.
        return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)));
    }

    // False when the library does not load or when one of the four exports is missing.
    bool load(const std::wstring &path)
    {
        handle = LoadLibraryW(path.c_str());
        if (handle == nullptr) {
            return false;
        }
        getClassObject = procedure<GetClassObjectFunction>("DllGetClassObject");
        canUnloadNow = procedure<PlainFunction>("DllCanUnloadNow");
        registerServer = procedure<PlainFunction>("DllRegisterServer");
        unregisterServer = procedure<PlainFunction>("DllUnregisterServer");
        return getClassObject && canUnloadNow && registerServer && unregisterServer;
    }
};

// Thumbnail of one package file through a fresh provider.
HRESULT thumbnailOf(IClassFactory *factory, const std::vector<unsigned char> &package, UINT size,
    Bitmap *bitmap, WTS_ALPHATYPE *alphaOut = nullptr)
{
    IThumbnailProvider *provider = nullptr;
    HRESULT result = factory->CreateInstance(
        nullptr, kThumbnailProviderId, reinterpret_cast<void **>(&provider));
    if (FAILED(result)) {
        return result;
    }
    IInitializeWithStream *initializer = nullptr;
    provider->QueryInterface(kInitializeWithStreamId, reinterpret_cast<void **>(&initializer));
    IStream *stream = streamOver(package);
    result = initializer->Initialize(stream, STGM_READ);
    // Released before GetThumbnail runs, so the provider has to hold a reference of its own for
    // the stream to be readable later.
    stream->Release();
    initializer->Release();
    HBITMAP handle = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    if (SUCCEEDED(result)) {
        // GetThumbnail is tried only after a successful Initialize; otherwise the Initialize error
        // is what the caller gets.
        result = provider->GetThumbnail(size, &handle, &alpha);
    }
    if (alphaOut != nullptr) {
        *alphaOut = alpha;
    }
    // A success whose bitmap has the wrong format is turned into a failure, so the caller's S_OK
    // check catches it. Callers that expect an error pass null for the bitmap.
    if (SUCCEEDED(result) && bitmap != nullptr && !bitmapOf(handle, *bitmap)) {
        result = E_FAIL;
    }
    if (handle != nullptr) {
        // The bitmap belongs to whoever called GetThumbnail, so it is deleted here whether or not
        // its pixels were copied.
        DeleteObject(handle);
    }
    provider->Release();
    return result;
}

// Walks one provider through its life in a fixed order: refused creation, use before Initialize,
// Initialize, repeated thumbnails, last Release. The package must be a sound one, since
// GetThumbnail is expected to succeed on it.
void checkProviderObject(IClassFactory *factory, const std::vector<unsigned char> &package)
{
    int notAnObject = 0; // never called: aggregation is refused before the outer object is used
    // Starts non-null, so that a provider which left the result untouched would be noticed.
    void *unused = reinterpret_cast<void *>(1);
    checkResult(factory->CreateInstance(
                    reinterpret_cast<IUnknown *>(&notAnObject), kThumbnailProviderId, &unused),
        CLASS_E_NOAGGREGATION, "aggregation is refused");
    checkResult(factory->CreateInstance(nullptr, kThumbnailProviderId, nullptr), E_POINTER,
        "CreateInstance without result");
    checkResult(factory->CreateInstance(nullptr, IID_IClassFactory, &unused), E_NOINTERFACE,
        "provider is no factory");
    check(unused == nullptr, "result cleared on E_NOINTERFACE");

    IThumbnailProvider *provider = nullptr;
    checkResult(factory->CreateInstance(
                    nullptr, kThumbnailProviderId, reinterpret_cast<void **>(&provider)),
        S_OK, "factory makes a thumbnail provider");
    if (provider == nullptr) {
        return;
    }
    // Both results start with values that the call must overwrite: a fake handle and an alpha type
    // other than unknown.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    WTS_ALPHATYPE alpha = WTSAT_ARGB;
    checkResult(provider->GetThumbnail(256, &bitmap, &alpha), E_UNEXPECTED,
        "GetThumbnail before Initialize");
    check(bitmap == nullptr && alpha == WTSAT_UNKNOWN, "results cleared before Initialize");
    checkResult(provider->GetThumbnail(256, nullptr, &alpha), E_POINTER,
        "GetThumbnail without bitmap result");

    IInitializeWithStream *initializer = nullptr;
    checkResult(
        provider->QueryInterface(kInitializeWithStreamId, reinterpret_cast<void **>(&initializer)),
        S_OK, "provider answers IInitializeWithStream");
    // COM requires that asking any interface of an object for IUnknown gives the same pointer,
    // which is how clients tell whether two interfaces belong to one object.
    IUnknown *identityA = nullptr;
    IUnknown *identityB = nullptr;
    provider->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identityA));
    initializer->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identityB));
    check(identityA != nullptr && identityA == identityB, "one identity behind both interfaces");
    identityA->Release();
    identityB->Release();

    // The refused call must not use up the single Initialize a provider allows, because the next
    // one with a real stream has to succeed.
    checkResult(
        initializer->Initialize(nullptr, STGM_READ), E_INVALIDARG, "Initialize without stream");
    IStream *first = streamOver(package);
    // A hundred x characters are no package. If the second Initialize replaced the stream despite
    // its error, the GetThumbnail calls below would fail.
    IStream *second = streamOver(std::vector<unsigned char>(100, 'x'));
    checkResult(initializer->Initialize(first, STGM_READ), S_OK, "first Initialize");
    checkResult(initializer->Initialize(second, STGM_READ), static_cast<HRESULT>(0x800704DF),
        "second Initialize");
    first->Release();
    second->Release();
    // Every extra reference has to be gone by now, or the last Release at the end would not return
    // 0.
    initializer->Release();

    // The first round leaves the stream wherever reading stopped, so the second works only if the
    // provider does not depend on the position it finds.
    for (int round = 0; round < 2; ++round) {
        // Cleared so that a failed second round cannot delete the first round's handle again.
        bitmap = nullptr;
        checkResult(provider->GetThumbnail(256, &bitmap, &alpha), S_OK,
            "GetThumbnail from the first stream, twice");
        check(alpha == WTSAT_ARGB, "alpha type ARGB");
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
    }
    checkResult(provider->GetThumbnail(0, &bitmap, &alpha), E_INVALIDARG, "size 0");
    // The variable still holds the handle deleted in the last round, so null here means that the
    // call itself cleared it.
    check(bitmap == nullptr, "no bitmap for size 0");
    // Release returns the remaining count; anything above 0 means that a reference was leaked.
    check(provider->Release() == 0, "last Release frees the provider");
}

void checkThumbnails(IClassFactory *factory, const std::wstring &fixtures)
{
    const std::vector<unsigned char> sample = readFile(joined(fixtures, L"sample.korvane"));
    check(!sample.empty(), "sample package present");
    checkProviderObject(factory, sample);

    Bitmap actual;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
    checkResult(thumbnailOf(factory, sample, 256, &actual, &alpha), S_OK,
        "thumbnail of the sample package");
    // Written before the comparison, so the picture is there to look at when the comparison fails.
    writeBmp(joined(fixtures, L"actual.bmp"), actual);
    Bitmap expected;
    check(readBmp(joined(fixtures, L"expected.bmp"), expected), "expected thumbnail present");
    check(actual.width == expected.width && actual.height == expected.height,
        "thumbnail size as made natively");
    // Differing sizes have been reported by the check above; comparing them byte by byte would run
    // past the shorter vector.
    if (actual.pixels.size() == expected.pixels.size()) {
        int largest = 0;
        size_t differing = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            // The bytes are widened to int before the subtraction, so 10 - 12 gives -2 and not a
            // large unsigned value.
            const int difference = std::abs(actual.pixels[i] - expected.pixels[i]);
            largest = difference > largest ? difference : largest;
            differing += difference > 0 ? 1 : 0;
        }
        std::printf("pixel comparison: largest channel difference %d, %zu channels differ\n",
            largest, differing);
        // Only the largest difference decides. The number of differing channels is printed for
        // information, so many channels off by 1 still pass.
        check(largest <= 2, "thumbnail matches the native one pixel for pixel within 2");
    }

    Bitmap wide;
    checkResult(thumbnailOf(factory, readFile(joined(fixtures, L"wide.korvane")), 10000, &wide),
        S_OK, "size 10000");
    // The photo is 4500 x 10. A request for 10000 is held to 4096, and 10 * 4096 / 4500 = 9.1
    // gives a height of 9.
    check(wide.width == 4096 && wide.height == 9, "size 10000 gives at most 4096");
    // This package has a manifest and a source.heic entry but no photo under a name the core
    // accepts, and its error differs from that of a damaged package.
    checkResult(thumbnailOf(factory, readFile(joined(fixtures, L"no-photo.korvane")), 256, nullptr),
        static_cast<HRESULT>(0x80070490), "package without a photo");
    checkResult(
        thumbnailOf(factory, readFile(joined(fixtures, L"not-a-zip.korvane")), 256, nullptr),
        static_cast<HRESULT>(0x800703EE), "not a zip");
    // The photo's compressed data lacks its last 100 bytes. The result has to be an error and not
    // a partly decoded picture, and it is the same code as for a file that is no zip.
    checkResult(
        thumbnailOf(factory, readFile(joined(fixtures, L"damaged-photo.korvane")), 256, nullptr),
        static_cast<HRESULT>(0x800703EE), "photo cut short while it was decoded");
    // EXIF orientation 6: scaled to 256 x 192, then turned a quarter clockwise, so the red
    // block of the photo's top-left corner lands top-right.
    Bitmap turned;
    checkResult(thumbnailOf(factory, readFile(joined(fixtures, L"turned.korvane")), 256, &turned),
        S_OK, "photo with an EXIF orientation");
    // The photo is stored as 400 x 300. Had it been turned without swapping the sides, it would
    // come out as 256 x 192.
    check(turned.width == 192 && turned.height == 256, "turned upright after scaling");
    // Guards the fixed pixel index below, which is only valid for a bitmap 192 wide.
    if (turned.width == 192 && turned.height == 256) {
        // Row 10, column 185 of 192, at byte (10 * 192 + 185) * 4 = 8420. Pixels are stored B, G,
        // R, A, so index 2 is red and index 1 green; the thresholds leave room for JPEG losses.
        const unsigned char *topRight = &turned.pixels[(10 * 192 + 185) * 4];
        check(topRight[2] > 180 && topRight[1] < 90, "red corner turned to the top right");
    }
    Bitmap bare;
    // The manifest is cut in half, so nothing can be drawn from it; the photo alone must still
    // count as success.
    checkResult(
        thumbnailOf(factory, readFile(joined(fixtures, L"broken-manifest.korvane")), 256, &bare),
        S_OK, "broken manifest still gives the photo");
}

// The unload checks depend on their order: nothing alive, then a factory, then only a lock, then
// nothing again. An object leaked by any step in between shows up in the last check.
void checkModuleObject(Module &module, const std::wstring &fixtures)
{
    void *unused = reinterpret_cast<void *>(1);
    // Both the class id and the result pointer are wrong here, and the expected code shows that
    // the class id is judged first.
    checkResult(module.getClassObject(kForeignClassId, IID_IClassFactory, nullptr),
        CLASS_E_CLASSNOTAVAILABLE, "foreign class id, even without result");
    checkResult(module.getClassObject(kProviderClassId, IID_IClassFactory, nullptr), E_POINTER,
        "no result pointer");
    checkResult(module.getClassObject(kProviderClassId, kThumbnailProviderId, &unused),
        E_NOINTERFACE, "class object is only a factory");
    check(unused == nullptr, "result cleared");
    checkResult(module.canUnloadNow(), S_OK, "nothing alive at start");

    IClassFactory *factory = nullptr;
    checkResult(module.getClassObject(
                    kProviderClassId, IID_IClassFactory, reinterpret_cast<void **>(&factory)),
        S_OK, "class factory");
    if (factory == nullptr) {
        return;
    }
    checkResult(module.canUnloadNow(), S_FALSE, "factory keeps the module");
    checkThumbnails(factory, fixtures);
    // Locked before the factory is released, so that in the next check the lock alone can be what
    // keeps the module loaded.
    factory->LockServer(TRUE);
    check(factory->Release() == 0, "last Release frees the factory");
    checkResult(module.canUnloadNow(), S_FALSE, "lock keeps the module");

    IClassFactory *again = nullptr;
    module.getClassObject(kProviderClassId, IID_IUnknown, reinterpret_cast<void **>(&again));
    // A second factory undoes the lock taken through the first, so the count has to belong to the
    // module and not to a single factory.
    again->LockServer(FALSE);
    again->Release();
    checkResult(
        module.canUnloadNow(), S_OK, "unload once every object is gone and every lock matched");
}

// A null name reads the key's default value. True only for a value stored as REG_SZ; byteCount is
// left alone when the key does not open, so callers set it first.
bool readValue(const wchar_t *key, const wchar_t *name, std::wstring &data, DWORD &byteCount)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    byteCount = 0;
    // Asked without a buffer, the call only reports the size in bytes, which sizes the buffer for
    // the second call.
    RegQueryValueExW(handle, name, nullptr, &type, nullptr, &byteCount);
    // One element more than the data needs, and all zero, so the text ends properly even if it was
    // stored without a final null. "Both" takes 10 bytes, which gives 6 elements.
    std::vector<wchar_t> buffer(byteCount / sizeof(wchar_t) + 1);
    const LSTATUS status = RegQueryValueExW(
        handle, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &byteCount);
    RegCloseKey(handle);
    data.assign(buffer.data());
    return status == ERROR_SUCCESS && type == REG_SZ;
}

bool keyExists(const wchar_t *key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

void checkValue(
    const wchar_t *key, const wchar_t *name, const std::wstring &expected, const char *what)
{
    std::wstring data;
    DWORD byteCount = 0;
    const bool present = readValue(key, name, data, byteCount);
    check(present && data == expected, what);
    // byteCount covers the terminator: 5 * 2 = 10 bytes for "Both". The text comparison alone
    // would not notice a missing null, because readValue's buffer supplies one.
    check(byteCount == (expected.size() + 1) * sizeof(wchar_t), "value stored with its final null");
}

// Works on the real registry of the current user. A registration of this class that existed before
// is overwritten and then removed, so it has to be made again after a test run.
void checkRegistration(Module &module, const char *label)
{
    // Far larger than MAX_PATH, since the second call runs for a DLL whose path is longer than 260
    // characters.
    wchar_t path[4096] = {};
    const DWORD length = GetModuleFileNameW(module.handle, path, 4096);
    std::printf("registering %s (module path of %lu characters)\n", label,
        static_cast<unsigned long>(length));
    checkResult(module.registerServer(), S_OK, "DllRegisterServer");
    checkValue(kClassKey, nullptr, L"Korvane Thumbnail Provider", "class name");
    // Compared with the full path the system reports for the loaded module, so a path cut off at a
    // fixed buffer length fails here.
    checkValue(kServerKey, nullptr, path, "module path, whole");
    checkValue(kServerKey, L"ThreadingModel", L"Both", "threading model");
    checkValue(
        kHandlerKey, nullptr, L"{6e25d238-62c4-44e0-b7ae-8b6e18dab173}", "thumbnail handler");
    checkResult(module.unregisterServer(), S_OK, "DllUnregisterServer");
    check(!keyExists(kClassKey) && !keyExists(kHandlerKey), "both trees removed");
    // Other handlers for the extension may be registered under this key, so unregistering removes
    // only the provider's own subkey.
    check(keyExists(kShellExKey), "the extension's ShellEx key stays");
    // The keys are already gone by now, and finding nothing to remove has to count as success.
    checkResult(module.unregisterServer(), S_OK, "unregistering twice");
}

// A folder path longer than MAX_PATH, made of nested folders below `base`.
std::wstring longFolder(const std::wstring &base)
{
    std::wstring folder = base;
    CreateDirectoryW(folder.c_str(), nullptr);
    // 63 characters with its backslash. From a base of 20 the length grows 83, 146, 209, 272, 335
    // and the loop stops after five folders.
    const std::wstring segment =
        L"\\a-rather-long-folder-name-for-the-path-length-check-0123456789";
    while (folder.size() < 300) {
        folder += segment;
        // CreateDirectoryW makes only the last folder of a path, so each level is created before
        // the next is added. The result is ignored because the folders exist already on a repeated
        // run.
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    return folder;
}

} // namespace

// Returns 0 when all checks passed, 1 when at least one failed and 2 for wrong arguments.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 4) {
        std::printf(
            "usage: thumbnail_provider_test <fixture folder> <dll> <long-path base folder>\n");
        return 2;
    }
    const std::wstring fixtures = argv[1];
    // Must come before the DLL is used, as COM has to be running on this thread for the objects
    // made below.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    Module module;
    check(module.load(argv[2]), "DLL loads with its four exports");
    if (module.handle != nullptr) {
        checkModuleObject(module, fixtures);
        checkRegistration(module, "the built DLL");
        // Unloaded before the long-path copy is tried. Both register the same class under the same
        // keys, so the two rounds must not overlap.
        FreeLibrary(module.handle);
    }

    const std::wstring copy = longFolder(argv[3]) + L"\\korvane_thumbnail_provider.dll";
    // FALSE lets the copy overwrite one left by an earlier run, so the DLL tested is the one just
    // built.
    check(CopyFileW(argv[2], copy.c_str(), FALSE) != 0,
        "DLL copied to a path longer than 260 characters");
    Module longPathModule;
    check(longPathModule.load(copy), "DLL loads from the long path");
    if (longPathModule.handle != nullptr) {
        // Only registration is repeated here, since it is the part that stores the module's path;
        // the thumbnails were checked with the first module.
        checkRegistration(longPathModule, "the DLL under a long path");
        FreeLibrary(longPathModule.handle);
    }

    CoUninitialize();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
