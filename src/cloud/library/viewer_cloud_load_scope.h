#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

namespace korvane {

class SupabaseViewerCloudTransport;
struct ViewerCloudAccount;

// The signed-in account of an open transport. A closed transport fails as the unavailable
// load issue, no account as StateFailure "Prijava v Korvane račun je potrebna.".
ViewerCloudAccount requireSignedInAccount(const SupabaseViewerCloudTransport &transport);

// Binds one cloud operation to the account it started for. Once the signed-in account is
// another one or none, the scope is invalid for good and every step that checks it fails, so
// that an operation never acts for an account that is no longer signed in.
//
// Shared by the steps of one operation; the checks on workers read the state the account
// changes left, the checks on the UI thread also ask the transport directly.
class ViewerCloudLibraryLoadScope
{
public:
    static std::shared_ptr<ViewerCloudLibraryLoadScope> open(
        SupabaseViewerCloudTransport &transport, const QString &userId);
    ~ViewerCloudLibraryLoadScope();

    const QString &userId() const { return m_userId; }

    // UI thread: not invalidated, and the transport's account is still `userId`.
    bool isCurrent() const;
    // UI thread: throws ViewerCloudLoadException (signInRequired when nobody is signed in,
    // unavailable for another account) unless current.
    void requireCurrent() const;
    // Any thread: the same check from what the scope saw of the account changes.
    void requireCurrentFromWorker() const;

    void invalidate();
    // Invalidates the scope and stops following the account; later calls do nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    enum State : int { current, signedOut, otherAccount };

    ViewerCloudLibraryLoadScope(SupabaseViewerCloudTransport &transport, QString userId);
    void follow(const std::shared_ptr<ViewerCloudLibraryLoadScope> &self);
    void invalidateAs(State state);

    QPointer<SupabaseViewerCloudTransport> m_transport;
    QString m_userId;
    std::atomic<int> m_state{ current };
    QMetaObject::Connection m_accountChanges;
    QMetaObject::Connection m_accountStreamEnd;
    bool m_disposed = false;
};

} // namespace korvane
