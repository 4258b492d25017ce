#pragma once

#include <QFuture>
#include <QString>

class QWidget;

namespace korvane {

class ViewerModalDialog;

// The dialog "Povezava s Tarnelom" that explains an unsuccessful sibling request: the receipt's
// message as plain text, "Zapri" (rejects) and, with `offerSignIn`, "Prijava v Cloud"
// (accepts). Escape, the close button and a press beside the frame answer "Zapri".
ViewerModalDialog *createTarnelLaunchDialog(
    const QString &message, bool offerSignIn, QWidget *parent);

// Shows the dialog without blocking; true only for "Prijava v Cloud". The dialog deletes
// itself once answered.
QFuture<bool> askTarnelLaunchDialog(const QString &message, bool offerSignIn, QWidget *parent);

} // namespace korvane
