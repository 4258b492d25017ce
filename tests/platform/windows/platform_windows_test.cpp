// Checks the Windows forms of the file lock, the durable writes, the link-free reads and the
// secret protection, run under wine:
//   platform_windows_test.exe <empty work folder>
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on a failure.
#include "base/rename_retry.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/regular_file.h"
#include "platform/secret_protection.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using korvane::FileLock;

namespace {

int s_passed = 0;
int s_failed = 0;

// A failed check is only counted, and the run goes on, so one run reports every failure.
void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    // The conditional yields the counter itself, not a copy, so the increment lands in the chosen
    // one.
    ++(ok ? s_passed : s_failed);
}

// A file that cannot be opened gives an empty string, which differs from the non-empty contents
// expected by the callers.
std::string contentOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkLocks(const std::filesystem::path &folder)
{
    // Two lock objects in one process are enough here, as Windows refuses a range locked through
    // another handle even to the same process.
    const std::filesystem::path lease = folder / L"writer.lease";
    FileLock first;
    FileLock second;
    check(first.tryLock(lease) == FileLock::Outcome::locked, "the first handle takes the lock");
    check(second.tryLock(lease) == FileLock::Outcome::heldElsewhere,
        "a second handle on the same file is refused at once as held elsewhere");
    check(second.error().value() == 33, "the refusal is the lock violation, error 33");
    check(!second.isLocked(), "the refused handle holds nothing");
    first.unlock();
    check(second.tryLock(lease) == FileLock::Outcome::locked,
        "closing the first handle frees the lock for the second");
    // Measured while the second object still holds the lock, so taking a lock must not write to
    // the file.
    check(std::filesystem::file_size(lease) == 0, "the lease file stays empty");
    FileLock missing;
    // The parent folder does not exist, so the open itself fails. A caller must be able to tell
    // this from a held lock, which is worth waiting for.
    check(missing.tryLock(folder / L"missing" / L"x.lease") == FileLock::Outcome::failed,
        "a file that cannot be opened is a failure, not a held lock");
    check(missing.lock(folder / L"missing" / L"x.lease") == FileLock::Outcome::failed,
        "the waiting form fails at once for a file that cannot be opened");
}

// Shared between checkWaitingLock and its thread. The outcome starts as failed, so a thread that
// never gets the lock cannot pass for one that did.
struct WaitingHolder
{
    std::filesystem::path lease;
    FileLock lock;
    FileLock::Outcome outcome = FileLock::Outcome::failed;
};

DWORD WINAPI takeWaiting(void *argument)
{
    auto *holder = static_cast<WaitingHolder *>(argument);
    holder->outcome = holder->lock.lock(holder->lease);
    return 0;
}

void checkWaitingLock(const std::filesystem::path &folder)
{
    WaitingHolder second{ folder / L"waiting.lease", {}, FileLock::Outcome::failed };
    FileLock first;
    check(first.lock(second.lease) == FileLock::Outcome::locked,
        "the waiting form takes a free lock");
    const HANDLE thread = ::CreateThread(nullptr, 0, &takeWaiting, &second, 0, nullptr);
    // Running into the timeout is the pass here: a thread that ended within 200 ms would have come
    // back from lock() while the first holder still had it.
    check(::WaitForSingleObject(thread, 200) == WAIT_TIMEOUT,
        "a second holder waits while the first holds the lock");
    first.unlock();
    check(::WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0,
        "the second holder goes on once the first gives the lock back");
    ::CloseHandle(thread);
    // The thread writes these fields, so they are read only after the wait has seen it end.
    check(second.outcome == FileLock::Outcome::locked && second.lock.isLocked(),
        "and holds the lock");
}

void checkDurableWrites(const std::filesystem::path &folder)
{
    const std::string first = "first";
    // 2 MiB plus 3 is 2097155 bytes, an odd length, so a write done in even-sized blocks has to
    // handle a short last piece.
    const std::string second(2 * 1024 * 1024 + 3, 'y');
    // The durable functions return an error code that converts to true on failure, so the negation
    // means success.
    check(!korvane::writeFileDurably(folder / L"a.pending", first.data(), first.size()),
        "a file is written and flushed");
    check(!korvane::writeFileDurably(folder / L"b.pending", second.data(), second.size()),
        "a larger file is written and flushed");
    check(!korvane::renameDurably(folder / L"a.pending", folder / L"target"), "renamed into place");
    check(!korvane::renameDurably(folder / L"b.pending", folder / L"target"),
        "renamed over an existing file");
    // The second file was renamed last. Comparing the whole content also shows that no part of the
    // larger write was lost.
    check(contentOf(folder / L"target") == second, "the target holds the last content");
    check(!std::filesystem::exists(folder / L"a.pending"), "the temporary name is gone");
    check(static_cast<bool>(korvane::renameDurably(folder / L"absent", folder / L"target")),
        "renaming a missing file reports an error");
    check(!korvane::createFoldersDurably(folder / L"a" / L"b")
            && std::filesystem::is_directory(folder / L"a" / L"b"),
        "missing folders are created");
    check(!korvane::createFoldersDurably(folder / L"a"), "an existing folder is no error");
}

// Windows file names ignore case by default, so a resolved path may differ from the requested one
// in case alone. Both sides are lowered before they are compared.
std::wstring lowerCase(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](wchar_t unit) { return static_cast<wchar_t>(std::towlower(unit)); });
    return text;
}

// FILETIME counts steps of 100 ns since 1601, so dividing by 10 gives microseconds. The
// 11644473600 seconds between 1601 and 1970 are then taken off: 116444736000000000 ticks become 0.
std::int64_t nowMicroseconds()
{
    FILETIME now = {};
    ::GetSystemTimeAsFileTime(&now);
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10) - 11644473600LL * 1000000;
}

// Wine's CreateSymbolicLinkW reports success without making a link, so links and junctions are
// checked only in the POSIX form's tests.
void checkRegularFiles(const std::filesystem::path &folder)
{
    const std::filesystem::path request = folder / L"request.json";
    {
        // The block closes the stream, so the ten bytes are in the file before it is opened for
        // reading.
        std::ofstream(request, std::ios::binary) << "0123456789";
    }
    korvane::RegularFile file;
    check(file.open(request) == korvane::RegularFile::Outcome::opened, "a regular file opens");
    check(file.size() == 10, "its size comes from the open file");
    // A minute either way allows for coarse file times, while a time in a local zone hours from
    // UTC would fall outside.
    const std::int64_t age = nowMicroseconds() - file.modifiedMicroseconds();
    check(age >= -60000000 && age < 60000000, "its time is the last write, in UTC since 1970");
    {
        // The file is still open for reading, so this append works only if that handle lets others
        // write. Otherwise the file would stay at 10 bytes and the read below could not return 15.
        std::ofstream(request, std::ios::binary | std::ios::app) << "abcdefghij";
    }
    std::string bytes;
    check(!file.read(15, bytes) && bytes == "0123456789abcde",
        "a file that grew is read only up to the limit");
    std::filesystem::path resolved;
    check(!file.resolvedPath(resolved)
            && lowerCase(resolved.wstring()) == lowerCase(request.wstring()),
        "the open file resolves to its own path, without the long-path prefix");
    check(!korvane::resolvePath(folder, resolved)
            && lowerCase(resolved.wstring()) == lowerCase(folder.wstring()),
        "a folder resolves to itself");
    korvane::RegularFile other;
    check(other.open(folder) == korvane::RegularFile::Outcome::notRegular,
        "a folder is not a regular file");
    check(other.open(folder / L"missing.json") == korvane::RegularFile::Outcome::notRegular,
        "nothing is not a regular file");
    // Each call below has to change the value the one before left, from missing to regularFile to
    // other and back to missing, so an untouched result fails the check.
    korvane::FileEntryType type = korvane::FileEntryType::missing;
    check(!korvane::fileEntryTypeOf(request, type) && type == korvane::FileEntryType::regularFile,
        "the entry of a file is a regular file");
    check(!korvane::fileEntryTypeOf(folder, type) && type == korvane::FileEntryType::other,
        "the entry of a folder is something else");
    check(!korvane::fileEntryTypeOf(folder / L"missing" / L"x", type)
            && type == korvane::FileEntryType::missing,
        "a missing folder on the way is a missing entry");
}

// The sibling program reads a receipt while the app replaces it: a target held open without
// delete sharing refuses the rename as held, and the rename goes through once it is released.
void checkHeldTarget(const std::filesystem::path &folder)
{
    const std::filesystem::path target = folder / L"held.receipt.json";
    const std::filesystem::path temporary = folder / L"held.receipt.json.1.tmp";
    const std::string replacement = "new";
    check(!korvane::writeFileDurably(target, "old", 3), "the target is written");
    check(!korvane::writeFileDurably(temporary, replacement.data(), replacement.size()),
        "its replacement is written beside it");
    // Replacing a file needs delete access to it, which Windows denies while a handle without
    // FILE_SHARE_DELETE is open.
    HANDLE holder = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(holder != INVALID_HANDLE_VALUE, "another handle holds the target without delete sharing");
    const std::error_code refused = korvane::renameDurably(temporary, target);
    check(refused && korvane::isHeldFileFailure(korvane::OsError::windows(refused.value())),
        "a rename onto the held target fails as held (5, 32 or 33)");
    int attempts = 0;
    // An empty result means the rename went through; an error is handed to the retry, which judges
    // whether to try again.
    const auto rename = [&]() -> std::optional<korvane::OsError> {
        ++attempts;
        if (const std::error_code error = korvane::renameDurably(temporary, target)) {
            return korvane::OsError::windows(error.value());
        }
        return std::nullopt;
    };
    // The callback runs between attempts and ignores the duration, so it spends no time waiting.
    // After attempt 1 it does nothing, after attempt 2 it closes the holder, and attempt 3
    // succeeds, hence the expected count of 3.
    korvane::RenameRetry retry{ 8, std::chrono::milliseconds(1), [&](std::chrono::milliseconds) {
                                   if (attempts == 2 && holder != INVALID_HANDLE_VALUE) {
                                       ::CloseHandle(holder); // the reader lets go
                                       holder = INVALID_HANDLE_VALUE;
                                   }
                               } };
    check(!korvane::renameRetrying(rename, retry) && attempts == 3,
        "the rename is tried again and goes through once the target is released");
    check(contentOf(target) == replacement && !std::filesystem::exists(temporary),
        "the target holds the new content and the temporary name is gone");
}

void checkSecretProtection()
{
    // The accented letter puts bytes above 127 into the value, so the round trip covers more than
    // ASCII.
    const std::string value = "{\"access_token\":\"t\u00e9st\"}";
    std::string blob;
    check(korvane::secretProtection() == korvane::SecretProtection::userEncryption,
        "the Windows form says it encrypts for the user");
    check(!korvane::protectSecret(value, blob), "DPAPI protects a value");
    check(!blob.empty() && blob.find("access_token") == std::string::npos,
        "the blob does not show the value");
    std::string opened;
    check(!korvane::unprotectSecret(blob, opened) && opened == value,
        "DPAPI opens the blob back into the same bytes");
    const std::string cutShort = blob.substr(0, blob.size() / 2);
    // The string still holds the plain value from the successful call, so finding it empty proves
    // that a failed call clears its output.
    check(static_cast<bool>(korvane::unprotectSecret(cutShort, opened)) && opened.empty(),
        "a blob cut short is refused");
    check(static_cast<bool>(korvane::unprotectSecret(std::string(), opened)),
        "an empty blob is refused");
}

} // namespace

// The wide form keeps folder names that the ANSI code page cannot express. The exit code is 0 when
// all checks pass, 1 when one fails and 2 for wrong usage.
int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_windows_test <empty work folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    // An existing folder is accepted, but it should be empty: the checks rely on names such as
    // "missing" and "absent" not being there.
    std::filesystem::create_directories(folder);
    checkLocks(folder);
    checkWaitingLock(folder);
    checkDurableWrites(folder);
    checkRegularFiles(folder);
    checkHeldTarget(folder);
    checkSecretProtection();
    std::printf("%d passed, %d failed\n", s_passed, s_failed);
    return s_failed == 0 ? 0 : 1;
}
