/*
 * Asks for an e-mail and a password in a modal dialog and hands them to the caller.
 * openViewerCredentialsDialog builds the form, gives its two buttons to the dialog's footer and
 * lets the form report through the dialog's result. Both the continue button and Enter in the
 * password reach submit(), which has readViewerCredentials check the texts, then either shows the
 * error line or calls the callback. Nothing is sent anywhere from here.
 */
#include "cloud/screens/viewer_credentials_dialog.h"

#include "base/text.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "look/dialog_future.h"
#include "look/theme_data.h"
#include "look/viewer_field_label.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kCredentialsDialogWidth = 500;
constexpr int kCredentialsBodyWidth = 420;
constexpr int kErrorLines = 3;

} // namespace

// Only the e-mail is trimmed, so spaces in a password count: " a@b " with "1234567 " gives "a@b"
// and all 8 characters, while "1234567" gives none. The at sign is the whole e-mail check. The
// length is in UTF-16 units, so a character outside the basic plane counts as two.
std::optional<ViewerCredentials> readViewerCredentials(
    const QString &emailText, const QString &passwordText)
{
    const QString email = emailText.trimmed();
    if (!email.contains(u'@') || passwordText.size() < kViewerMinimumPasswordLength) {
        return std::nullopt;
    }
    return ViewerCredentials{ email, passwordText };
}

ViewerCredentialsForm::ViewerCredentialsForm(ViewerCredentialsRequest request,
    std::function<void(const ViewerCredentials &)> onSubmitted, QWidget *parent)
    : QWidget(parent)
    , m_onSubmitted(std::move(onSubmitted))
{
    setObjectName(QStringLiteral("viewer-cloud-credentials-form"));
    setMaximumWidth(kCredentialsBodyWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addWidget(viewerFieldLabel(QStringLiteral("E-pošta")));
    m_email = new QLineEdit(request.initialEmail);
    m_email->setObjectName(QStringLiteral("viewer-cloud-email"));
    m_email->setAccessibleName(QStringLiteral("E-pošta"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // The layout already belongs to the form, so adding the field also makes the form its owner.
    column->addWidget(m_email);
    column->addSpacing(10);

    column->addWidget(viewerFieldLabel(QStringLiteral("Geslo")));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("viewer-cloud-password"));
    m_password->setAccessibleName(QStringLiteral("Geslo"));
    // The switch starts without icon or text; showPasswordState() fills both in at the end of the
    // constructor.
    m_visibility = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_visibility->setObjectName(QStringLiteral("viewer-cloud-password-visibility"));
    connect(m_visibility, &QAction::triggered, this, [this] { togglePasswordVisibility(); });
    column->addWidget(m_password);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("viewer-cloud-credentials-error"));
    m_error->setWordWrap(true);
    // Caps the error at three lines of its font plus 4 pixels; a line spacing of 17 gives 55.
    m_error->setMaximumHeight(m_error->fontMetrics().lineSpacing() * kErrorLines + 4);
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, themeOf(parent).colorScheme.error);
    m_error->setPalette(palette);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    // Enter in the e-mail moves on; Enter in the password submits.
    connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });

    // The buttons stay out of this form's layout, because the surrounding dialog places them. The
    // destructor covers the case where none did.
    m_cancel = cloudButton(QStringLiteral("Prekliči"),
        QStringLiteral("viewer-cloud-credentials-cancel"), ViewerButtonKind::text);
    m_continue = cloudButton(QStringLiteral("Nadaljuj"),
        QStringLiteral("viewer-cloud-credentials-continue"), ViewerButtonKind::filled);
    connect(m_continue, &QPushButton::clicked, this, [this] { submit(); });
    // Needs both the password field and its switch, so it runs after they are built.
    showPasswordState();
    // Focus given to the form itself lands in the e-mail field.
    setFocusProxy(m_email);
}

ViewerCredentialsForm::~ViewerCredentialsForm()
{
    // A button with a parent is left to that parent, and one already destroyed reads as null
    // through its QPointer, so neither is deleted twice.
    for (QPushButton *button : { m_cancel.data(), m_continue.data() }) {
        if (button && !button->parent()) {
            delete button;
        }
    }
}

QString ViewerCredentialsForm::errorText() const
{
    // isHidden() reports the label's own flag, so the text is readable even while the form is not
    // on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

void ViewerCredentialsForm::submit()
{
    const std::optional<ViewerCredentials> credentials =
        readViewerCredentials(m_email->text(), m_password->text());
    if (!credentials) {
        m_error->setText(QStringLiteral("Vnesi veljavno e-pošto in geslo z vsaj 8 znaki."));
        m_error->show();
        return;
    }
    // An earlier error goes away before the callback runs, and nothing touches the form after the
    // callback.
    m_error->hide();
    if (m_onSubmitted) {
        m_onSubmitted(*credentials);
    }
}

void ViewerCredentialsForm::togglePasswordVisibility()
{
    m_passwordHidden = !m_passwordHidden;
    showPasswordState();
}

void ViewerCredentialsForm::showPasswordState()
{
    // Echo mode, input hints and switch are set together so they cannot disagree. The switch's
    // text names what a click will do, not the current state.
    m_password->setEchoMode(m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    // Hidden text gets no predictions or corrections.
    m_password->setInputMethodHints(m_passwordHidden
            ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                | Qt::ImhNoAutoUppercase
            : Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    const QString tip =
        m_passwordHidden ? QStringLiteral("Prikaži geslo") : QStringLiteral("Skrij geslo");
    m_visibility->setToolTip(tip);
    m_visibility->setText(tip);
    m_visibility->setIcon(
        cloudGlyphIcon(m_passwordHidden ? cloudGlyphs::visibility : cloudGlyphs::visibilityOff,
            themeOf(this).colorScheme.onSurfaceVariant, 20));
}

ViewerModalDialog *openViewerCredentialsDialog(QWidget *parent, ViewerCredentialsRequest request,
    std::function<void(const std::optional<ViewerCredentials> &)> onResult)
{
    // Read before the request is moved into the form; the texts and icon below still depend on it.
    const bool create = request.createAccount;
    const ViewerFormDialogResult<ViewerCredentials> result;
    auto *form = new ViewerCredentialsForm(std::move(request), result.confirm());
    ViewerModalDialog::Options options;
    options.title = create ? QStringLiteral("Ustvari Korvane račun") : QStringLiteral("Prijava");
    options.subtitle = create ? QStringLiteral("En račun za telefon in računalnik")
                              : QStringLiteral("Uporabi svoj Korvane račun");
    options.icon = create ? cloudGlyphs::personAdd : cloudGlyphs::login;
    options.body = form;
    options.actions = { form->cancelButton(), form->continueButton() };
    options.maxWidth = kCredentialsDialogWidth;
    options.scrollable = true;
    ViewerModalDialog *dialog =
        result.open(std::move(options), parent, QStringLiteral("viewer-cloud-credentials-dialog"),
            form->cancelButton(), std::move(onResult));
    // Set after opening, so that typing starts in the e-mail even though the cancel button is also
    // handed to open().
    form->emailField()->setFocus();
    return dialog;
}

} // namespace korvane
