#pragma once

#include "host/core/sibling_hand_off.h"

#include <windows.h>

#include <string>
#include <vector>

namespace korvane {

// The launch as Windows gives it, and the hand-off of a sibling request to the primary window.

// The command line's arguments after the program name, in UTF-8; one that does not convert
// keeps its place as an empty string; none when the line cannot be split.
std::vector<std::string> CommandLineArguments();
// The full path of this program file.
std::wstring ProgramPath();
// The instance name of this installation, in UTF-16.
std::wstring BridgeInstanceName();

// What the window search gives: the instance property's name, and the window found.
struct PrimaryWindowSearch
{
    const wchar_t *propertyName = nullptr;
    HWND found = nullptr;
};
// EnumWindows callback: stops at the first window that carries the property and runs this
// same program file (a window of another program with the same property is passed over).
BOOL CALLBACK FindPrimaryWindow(HWND window, LPARAM search);

// Searches `attempts` times `intervalMs` apart, then sends the request and waits up to
// `timeoutMs`: 0 when the primary took it, 1 otherwise.
int HandOffToPrimary(const std::wstring &instanceName, const SiblingLaunchArguments &launch,
    int attempts = 60, DWORD intervalMs = 50, UINT timeoutMs = 5000);

// Under a debugger without the parent's console: a console of its own for the output.
void OpenDebugConsole();

} // namespace korvane
