/*
 * Ties a running cloud operation to the account it began with, by listening to the transport's
 * account signals and keeping the outcome in one atomic state. The state leaves current at most
 * once and is then fixed, so the first reason wins. Checks on the UI thread combine it with the
 * transport's present account, while worker checks read the atomic alone and never touch the
 * transport.
 */
#include "cloud/library/viewer_cloud_load_scope.h"

#include "base/service_failures.h"
#include "cloud/library/viewer_cloud_load_issue.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "cloud/viewer_cloud_account.h"

namespace korvane {

ViewerCloudLibraryLoadScope::ViewerCloudLibraryLoadScope(
    SupabaseViewerCloudTransport &transport, QString userId)
    : m_transport(&transport)
    , m_userId(std::move(userId))
{
}

ViewerCloudLibraryLoadScope::~ViewerCloudLibraryLoadScope()
{
    // The connections have the transport as their context, not this scope, so they would outlast
    // it if they were not cut here.
    QObject::disconnect(m_accountChanges);
    QObject::disconnect(m_accountStreamEnd);
}

std::shared_ptr<ViewerCloudLibraryLoadScope> ViewerCloudLibraryLoadScope::open(
    SupabaseViewerCloudTransport &transport, const QString &userId)
{
    // The constructor is private, which rules out make_shared. Following is a second step because
    // the handlers need a weak reference to an object that is already shared.
    std::shared_ptr<ViewerCloudLibraryLoadScope> scope(
        new ViewerCloudLibraryLoadScope(transport, userId));
    scope->follow(scope);
    return scope;
}

void ViewerCloudLibraryLoadScope::follow(const std::shared_ptr<ViewerCloudLibraryLoadScope> &self)
{
    // A strong reference in the handlers would keep the scope alive for as long as it stays
    // connected, so the destructor could not be what ends the connections.
    const std::weak_ptr<ViewerCloudLibraryLoadScope> weak = self;
    m_accountChanges =
        QObject::connect(m_transport.data(), &SupabaseViewerCloudTransport::accountChanged,
            m_transport.data(), [weak](const std::optional<ViewerCloudAccount> &account) {
                const auto scope = weak.lock();
                // A signal that repeats the same account id leaves the scope current.
                if (scope && (!account || account->id != scope->m_userId)) {
                    scope->invalidateAs(account ? otherAccount : signedOut);
                }
            });
    // The stream ends only at disposal, after which nobody is signed in.
    m_accountStreamEnd = QObject::connect(m_transport.data(),
        &SupabaseViewerCloudTransport::accountStreamClosed, m_transport.data(), [weak] {
            if (const auto scope = weak.lock()) {
                scope->invalidateAs(signedOut);
            }
        });
}

void ViewerCloudLibraryLoadScope::invalidateAs(State state)
{
    // The exchange succeeds only from current. After a sign-out and a sign-in to another account
    // the state stays signedOut.
    int expected = current;
    m_state.compare_exchange_strong(expected, state);
}

bool ViewerCloudLibraryLoadScope::isCurrent() const
{
    if (m_state.load() != current || !m_transport) {
        return false;
    }
    // Asked as well as the state, to catch a change that no signal has recorded yet. The state
    // still counts: signing out and back in to the same account does not revive the scope.
    const std::optional<ViewerCloudAccount> account = m_transport->account();
    return account && account->id == m_userId;
}

void ViewerCloudLibraryLoadScope::requireCurrent() const
{
    if (isCurrent()) {
        return;
    }
    // A scope invalidated by hand while its account is still signed in ends here as unavailable.
    const bool signedIn = m_transport && m_transport->account();
    throw ViewerCloudLoadException(
        signedIn ? ViewerCloudLoadIssue::unavailable : ViewerCloudLoadIssue::signInRequired);
}

void ViewerCloudLibraryLoadScope::requireCurrentFromWorker() const
{
    switch (m_state.load()) {
    case current:
        return;
    case signedOut:
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::signInRequired);
    default:
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
    }
}

void ViewerCloudLibraryLoadScope::invalidate()
{
    // Who invalidates by hand leaves the account as it is: report it like another account.
    invalidateAs(otherAccount);
}

void ViewerCloudLibraryLoadScope::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    invalidate();
    QObject::disconnect(m_accountChanges);
    QObject::disconnect(m_accountStreamEnd);
}

ViewerCloudAccount requireSignedInAccount(const SupabaseViewerCloudTransport &transport)
{
    // Checked before the account, so a closed transport without an account reports unavailable and
    // not a missing sign-in.
    if (transport.isClosed()) {
        throw ViewerCloudLoadException(ViewerCloudLoadIssue::unavailable);
    }
    const std::optional<ViewerCloudAccount> account = transport.account();
    if (!account) {
        throw StateFailure(QStringLiteral("Prijava v Korvane račun je potrebna."));
    }
    return *account;
}

} // namespace korvane
