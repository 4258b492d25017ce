#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;

namespace korvane {

class ViewerModalDialog;

// What the credentials form gives: the e-mail trimmed, the password exactly as typed.
struct ViewerCredentials
{
    QString email;
    QString password;

    bool operator==(const ViewerCredentials &) const = default;
};

struct ViewerCredentialsRequest
{
    bool createAccount = false;
    QString initialEmail;
};

inline constexpr int kViewerMinimumPasswordLength = 8;

// The credentials of the two field texts, or none when the e-mail has no at sign or the
// password is shorter than 8 characters.
std::optional<ViewerCredentials> readViewerCredentials(
    const QString &emailText, const QString &passwordText);

// The body of the sign-in and account creation form: the e-mail and password fields (Enter in
// the e-mail moves to the password, Enter there submits), the password's show/hide switch and
// the error line. A valid submit hands the credentials over; an invalid one shows the error
// until the next submit.
class ViewerCredentialsForm : public QWidget
{
public:
    ViewerCredentialsForm(ViewerCredentialsRequest request,
        std::function<void(const ViewerCredentials &)> onSubmitted, QWidget *parent = nullptr);
    ~ViewerCredentialsForm() override;

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QAction *visibilitySwitch() const { return m_visibility; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *continueButton() const { return m_continue; }
    bool isPasswordHidden() const { return m_passwordHidden; }
    QString errorText() const;

    void submit();
    void togglePasswordVisibility();

private:
    void showPasswordState();

    std::function<void(const ViewerCredentials &)> m_onSubmitted;
    bool m_passwordHidden = true;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QAction *m_visibility = nullptr;
    QLabel *m_error = nullptr;
    // The footer's buttons, which the dialog around the form places; a form shown alone keeps
    // them until it goes.
    QPointer<QPushButton> m_cancel;
    QPointer<QPushButton> m_continue;
};

// Opens the form over `parent`'s window; `onResult` gets the credentials, or none when it was
// closed without them (cancel, close button, Escape, a click outside).
ViewerModalDialog *openViewerCredentialsDialog(QWidget *parent, ViewerCredentialsRequest request,
    std::function<void(const std::optional<ViewerCredentials> &)> onResult);

} // namespace korvane
