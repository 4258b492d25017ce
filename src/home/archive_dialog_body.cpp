/*
 * Stacks the dialog's content and a notice, and switches to the notice when told of an account
 * change.
 */
#include "home/archive_dialog_body.h"

#include "cloud/screens/cloud_screen_parts.h"

#include <QLabel>

namespace korvane {

ArchiveDialogBody::ArchiveDialogBody(QWidget *content, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("viewer-archive-dialog-body"));
    // The content must be added first: showAccountChanged() and isAccountChanged() count on the
    // notice being index 1.
    addWidget(content);
    QLabel *changed = cloudText(QStringLiteral("Cloud račun se je spremenil."), true);
    changed->setObjectName(QStringLiteral("viewer-archive-account-changed"));
    addWidget(changed);
}

void ArchiveDialogBody::showAccountChanged()
{
    setCurrentIndex(1);
}

} // namespace korvane
