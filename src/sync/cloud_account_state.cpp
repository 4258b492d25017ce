/*
 * Compares the account the page holds with the one reported and raises the matching counters, so
 * report must run before the page takes the new account over.
 */
#include "sync/cloud_account_state.h"

#include "base/async.h"

namespace korvane {

CloudAccountState::CloudAccountState(GenerationTicket &accountGeneration)
    : m_accountGeneration(accountGeneration)
{
}

quint64 CloudAccountState::accountGeneration() const
{
    return m_accountGeneration.current();
}

bool CloudAccountState::report(const std::optional<ViewerCloudAccount> &held,
    const std::optional<ViewerCloudAccount> &reported)
{
    ++m_accountChanges;
    if (held != reported) {
        ++m_syncGeneration;
    }
    const auto idOf = [](const std::optional<ViewerCloudAccount> &account) {
        return account ? std::optional(account->id) : std::nullopt;
    };
    // A new e-mail under the same id has raised the sync generation above, but leaves the account
    // generation and gives false.
    if (idOf(held) == idOf(reported)) {
        return false;
    }
    m_accountGeneration.invalidate();
    return true;
}

} // namespace korvane
