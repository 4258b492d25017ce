/*
 * Gives the dialog tests a window to open over and a cloud gateway whose account they can switch
 * at will. Both switches change the account before they emit signInChanged(), so a listener that
 * asks account() sees the new state.
 */
#pragma once

#include "cloud/viewer_cloud_gateway.h"
#include "look/viewer_theme_scope.h"
#include "shell/update/pending_answer.h"
#include "support/event_waits.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace korvane::testing {

// A cloud service whose sign-in the test switches.
class SignInCloud : public ViewerCloudGateway
{
public:
    std::optional<ViewerCloudAccount> account() const override { return m_account; }
    void signIn()
    {
        m_account =
            ViewerCloudAccount{ QStringLiteral("user-1"), QStringLiteral("ana@example.si") };
        Q_EMIT signInChanged(m_account);
    }
    void signOut()
    {
        m_account.reset();
        Q_EMIT signInChanged(m_account);
    }

protected:
    void releaseResources() override { }

private:
    std::optional<ViewerCloudAccount> m_account;
};

// A window for dialogs to cover, in the app's light theme.
inline std::unique_ptr<QWidget> dialogWindow(int width = 900, int height = 760)
{
    // The theme goes on the QApplication, so once per test process is enough; qApp must exist
    // before the first call.
    static bool themed = false;
    if (!themed) {
        applyViewerTheme(*qApp);
        themed = true;
    }
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    window->show();
    return window;
}

} // namespace korvane::testing
