/*
 * Builds a small modal with a message and one or two answer buttons, and turns the way it closes
 * into a bool future. The factory ties the buttons to the dialog's own reject and accept, so the
 * asking function needs to look only at the final result code and never at a particular button.
 */
#include "sync/page/tarnel_launch_dialog.h"

#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"

#include <QLabel>
#include <QPromise>
#include <QPushButton>

#include <memory>

namespace korvane {

namespace {

constexpr char16_t kLinkGlyph = 0xe157; // Material Icons "link"
constexpr qreal kMaxWidth = 560;

} // namespace

ViewerModalDialog *createTarnelLaunchDialog(
    const QString &message, bool offerSignIn, QWidget *parent)
{
    // The message comes from the sibling program's receipt: never read as rich text.
    auto *body = new QLabel(message);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("tarnel-launch-message"));

    auto *close = new QPushButton(QStringLiteral("Zapri"));
    close->setObjectName(QStringLiteral("tarnel-launch-close"));
    QList<QWidget *> actions{ close };
    QPushButton *signIn = nullptr;
    // One filled button is shown either way: offering the sign-in demotes "Zapri" to a text
    // button, and without it "Zapri" is the filled one.
    if (offerSignIn) {
        setViewerButtonKind(close, ViewerButtonKind::text);
        signIn = new QPushButton(QStringLiteral("Prijava v Cloud"));
        signIn->setObjectName(QStringLiteral("tarnel-launch-sign-in"));
        setViewerButtonKind(signIn, ViewerButtonKind::filled);
        actions.append(signIn);
    } else {
        setViewerButtonKind(close, ViewerButtonKind::filled);
    }

    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Povezava s Tarnelom");
    options.icon = kLinkGlyph;
    options.body = body;
    options.actions = actions;
    options.maxWidth = kMaxWidth;
    auto *dialog = new ViewerModalDialog(options, parent);
    dialog->setObjectName(QStringLiteral("tarnel-launch-dialog"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    if (signIn) {
        QObject::connect(signIn, &QPushButton::clicked, dialog, &QDialog::accept);
    }
    return dialog;
}

QFuture<bool> askTarnelLaunchDialog(const QString &message, bool offerSignIn, QWidget *parent)
{
    // Shared because QPromise cannot be copied and both the slot below and this function use it.
    // If the dialog is destroyed unanswered, the last reference goes with the slot and the future
    // ends cancelled, without a result.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    ViewerModalDialog *dialog = createTarnelLaunchDialog(message, offerSignIn, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

} // namespace korvane
