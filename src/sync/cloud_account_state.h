#pragma once

#include "cloud/viewer_cloud_account.h"

#include <optional>

namespace korvane {

class GenerationTicket;

// The counters of the signed-in account that the page's asynchronous work compares before and
// after every wait:
// - the account-change counter rises with every report of the account, also a repeated one;
// - the account generation (the page's account ticket) rises with every change of the account's
//   id, sign-in and sign-out included;
// - the sync generation rises with every change of the signed-in account (its id or e-mail),
//   what the structure edits, a local save and the review binding compare.
class CloudAccountState
{
public:
    explicit CloudAccountState(GenerationTicket &accountGeneration);

    quint64 accountChangeCounter() const { return m_accountChanges; }
    quint64 accountGeneration() const;
    quint64 syncGeneration() const { return m_syncGeneration; }

    // Counts a report of `reported` while the page held `held`; true when the id changed.
    bool report(const std::optional<ViewerCloudAccount> &held,
        const std::optional<ViewerCloudAccount> &reported);

private:
    GenerationTicket &m_accountGeneration;
    quint64 m_accountChanges = 0;
    quint64 m_syncGeneration = 0;
};

} // namespace korvane
