/*
 * Starts the viewer process and decides whether it becomes the primary instance, opens a plain
 * extra window or only passes a request on. A named mutex built from the program's path settles
 * who is primary. A sibling launch that is not primary hands its arguments over and exits with
 * that result; otherwise a HostWindow opens and the message loop runs until it closes.
 */
#include "host/windows/host_window_win.h"
#include "host/windows/sibling_launch_win.h"

#include <objbase.h>

using namespace korvane;

namespace {

// The app's view: the toolkit engine's window goes here. This build carries no engine, so the
// view is a plain child window.
HWND createView(HWND parent, int width, int height)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent,
        nullptr, GetModuleHandleW(nullptr), nullptr);
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        OpenDebugConsole();
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::vector<std::string> arguments = CommandLineArguments();
    const std::optional<SiblingLaunchArguments> sibling = classifySiblingLaunch(arguments);
    const std::wstring instanceName = BridgeInstanceName();
    HANDLE mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + instanceName).c_str());
    // An existing mutex still gives a valid handle, so only the error code, read straight after
    // the call, tells the first process from later ones.
    const bool primary = mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    if (sibling && !primary) {
        const int code = HandOffToPrimary(instanceName, *sibling);
        if (mutex) {
            CloseHandle(mutex);
        }
        return code;
    }
    if (!primary && mutex) {
        // An open handle here would keep the name alive after the primary exits, and later
        // launches would then not become primary.
        CloseHandle(mutex);
        mutex = nullptr;
    }

    HostWindow window(createView, primary ? instanceName : std::wstring(),
        primary && sibling && sibling->background);
    if (!window.OpenWindow(L"Korvane Viewer", { 10, 10 }, { 1280, 720 })) {
        return 1;
    }
    window.SetQuitWhenClosed(true);
    window.ShowAfterFirstFrame();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    if (mutex) {
        CloseHandle(mutex);
    }
    return 0;
}
