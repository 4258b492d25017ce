// Checks the Windows forms of the file lock and the durable writes, run under wine:
//   platform_windows_test.exe <empty work folder>
// Prints one line per check and "N passed, N failed" at the end; exits non-zero on a failure.
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "platform/secret_protection.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using korvane::FileLock;

namespace {

int s_passed = 0;
int s_failed = 0;

void check(bool ok, const char *what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    ++(ok ? s_passed : s_failed);
}

std::string contentOf(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void checkLocks(const std::filesystem::path &folder)
{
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
    check(std::filesystem::file_size(lease) == 0, "the lease file stays empty");
    FileLock missing;
    check(missing.tryLock(folder / L"missing" / L"x.lease") == FileLock::Outcome::failed,
        "a file that cannot be opened is a failure, not a held lock");
}

void checkDurableWrites(const std::filesystem::path &folder)
{
    const std::string first = "first";
    const std::string second(2 * 1024 * 1024 + 3, 'y');
    check(!korvane::writeFileDurably(folder / L"a.pending", first.data(), first.size()),
        "a file is written and flushed");
    check(!korvane::writeFileDurably(folder / L"b.pending", second.data(), second.size()),
        "a larger file is written and flushed");
    check(!korvane::renameDurably(folder / L"a.pending", folder / L"target"), "renamed into place");
    check(!korvane::renameDurably(folder / L"b.pending", folder / L"target"),
        "renamed over an existing file");
    check(contentOf(folder / L"target") == second, "the target holds the last content");
    check(!std::filesystem::exists(folder / L"a.pending"), "the temporary name is gone");
    check(static_cast<bool>(korvane::renameDurably(folder / L"absent", folder / L"target")),
        "renaming a missing file reports an error");
    check(!korvane::createFoldersDurably(folder / L"a" / L"b")
            && std::filesystem::is_directory(folder / L"a" / L"b"),
        "missing folders are created");
    check(!korvane::createFoldersDurably(folder / L"a"), "an existing folder is no error");
}

void checkSecretProtection()
{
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
    check(static_cast<bool>(korvane::unprotectSecret(cutShort, opened)) && opened.empty(),
        "a blob cut short is refused");
    check(static_cast<bool>(korvane::unprotectSecret(std::string(), opened)),
        "an empty blob is refused");
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_windows_test <empty work folder>\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder);
    checkLocks(folder);
    checkDurableWrites(folder);
    checkSecretProtection();
    std::printf("%d passed, %d failed\n", s_passed, s_failed);
    return s_failed == 0 ? 0 : 1;
}
