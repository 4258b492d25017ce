#pragma once

#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace korvane {

class ViewerCloudTeamGateway;

// The cloud as the app shell and the main page hold it. ViewerCloudService is the one
// implementation; tests hand in their own. The entry point creates it once and owns it for the
// whole process; screens hold it by pointer. After `dispose` it must not be used.
class ViewerCloudGateway : public QObject
{
    Q_OBJECT

public:
    explicit ViewerCloudGateway(QObject *parent = nullptr);

    // The account signed in now, or none.
    virtual std::optional<ViewerCloudAccount> account() const = 0;
    // The one team service, made on first use; none without teams and once disposed.
    virtual ViewerCloudTeamGateway *teamGateway() { return nullptr; }
    // Whether the signed-in account administers the viewer. A gateway that cannot ask answers
    // false.
    virtual QFuture<bool> isViewerAdmin();

    // Releases what the service holds (team service, opened shared projects, pending work, the
    // transport) and returns when that is done. Only the first call does the work, so every
    // holder may call it on its way out; a failure of that call reaches the caller.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    // The new account, or none after signing out; only when the account's id or e-mail
    // changed. A listener sees only what is emitted after it connected.
    void signInChanged(const std::optional<korvane::ViewerCloudAccount> &account);
    // A sign-in started a new session, also for the account already signed in (after a
    // failure that asked for a new sign-in), or the start's restore came through after asking
    // the service again; emitted after any `signInChanged` it brings.
    void signedIn(const korvane::ViewerCloudAccount &account);

protected:
    // The release itself; called at most once.
    virtual void releaseResources() = 0;

private:
    bool m_disposed = false;
};

} // namespace korvane
