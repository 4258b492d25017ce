/*
 * Reads how the process was launched and passes a sibling's request to the primary window. The
 * program path gives the instance name, which the primary sets as a window property;
 * HandOffToPrimary enumerates top-level windows for that property, checks that the owner runs the
 * same program file, and sends the encoded request with WM_COPYDATA.
 */
#include "host/windows/sibling_launch_win.h"

#include "host/core/host_text.h"

#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace korvane {

namespace {

// GetModuleFileNameW's buffer: the longest path the system knows.
constexpr DWORD maxPathUnits = 32768;

bool runsSameProgram(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Limited query access is enough to read the image path. If the process cannot be opened, the
    // window counts as not ours.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return false;
    }
    std::wstring path(maxPathUnits, L'\0');
    // Goes in as the buffer's capacity and comes back as the path's length without the null.
    DWORD length = maxPathUnits;
    const bool known = QueryFullProcessImageNameW(process, 0, path.data(), &length) != FALSE;
    CloseHandle(process);
    path.resize(known ? length : 0);
    return known
        && CompareStringOrdinal(path.c_str(), -1, ProgramPath().c_str(), -1, TRUE) == CSTR_EQUAL;
}

} // namespace

std::vector<std::string> CommandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR *list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) {
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(utf8FromWide(reinterpret_cast<const char16_t *>(list[i])));
    }
    // The list and its strings are one block, freed together once the arguments are converted.
    LocalFree(list);
    return arguments;
}

std::wstring ProgramPath()
{
    std::wstring path(maxPathUnits, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), maxPathUnits);
    // A truncated path returns the full buffer size and a failure returns 0; both end as an empty
    // string, never as a cut path.
    path.resize(length < maxPathUnits ? length : 0);
    return path;
}

std::wstring BridgeInstanceName()
{
    const std::wstring path = ProgramPath();
    const std::string name = bridgeInstanceName(
        std::u16string_view(reinterpret_cast<const char16_t *>(path.data()), path.size()));
    return std::wstring(name.begin(), name.end()); // ASCII
}

BOOL CALLBACK FindPrimaryWindow(HWND window, LPARAM search)
{
    auto *state = reinterpret_cast<PrimaryWindowSearch *>(search);
    if (GetPropW(window, state->propertyName) && runsSameProgram(window)) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

int HandOffToPrimary(const std::wstring &instanceName, const SiblingLaunchArguments &launch,
    int attempts, DWORD intervalMs, UINT timeoutMs)
{
    PrimaryWindowSearch search{ instanceName.c_str(), nullptr };
    // The primary takes the mutex before its window carries the property, so an early sibling may
    // find nothing at first. The default 60 attempts with 50 ms pauses allow it about three
    // seconds.
    for (int attempt = 0; attempt < attempts && !search.found; ++attempt) {
        EnumWindows(FindPrimaryWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) {
            Sleep(intervalMs);
        }
    }
    if (!search.found) {
        return 1;
    }
    std::vector<std::uint8_t> text = encodeHandOff(launch);
    COPYDATASTRUCT copy = {};
    copy.dwData = handOffTag;
    copy.cbData = DWORD(text.size());
    copy.lpData = text.data();
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutW(search.found, WM_COPYDATA, 0,
        reinterpret_cast<LPARAM>(&copy), SMTO_BLOCK | SMTO_ABORTIFHUNG, timeoutMs, &result);
    // The first value is 0 when the send failed or timed out; the second is the receiver's own
    // answer. Success needs both, so a delivered but refused request also gives 1.
    return sent != 0 && result != 0 ? 0 : 1;
}

void OpenDebugConsole()
{
    if (!AllocConsole()) {
        return;
    }
    FILE *unused = nullptr;
    // The new console is not yet connected to the C streams, so each is reopened on it.
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
}

} // namespace korvane
