#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

class ReviewGateway;

// What the move preflight needs of the team service of the cloud connection: the account it
// acts for, the stream of account changes, and the review service. Lives on the UI thread.
class ViewerCaptureMoveTeamAccess : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // None once the service is disposed.
    virtual std::optional<QString> currentAccountId() const = 0;
    virtual ReviewGateway &reviewGateway() = 0;

Q_SIGNALS:
    void accountIdChanged(const std::optional<QString> &accountId);
    // The account stream failed or ended: no later change would be heard.
    void accountStreamEnded();
};

} // namespace korvane
