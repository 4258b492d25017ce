#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

class ReviewGateway;
class ReviewNotificationGateway;

// The team service as the cloud facade and the layers below the teams know it: the account it
// acts for and its changes, the review gateway of cloud and team-shared projects, the review
// notifications, and its end.
// The team service implements it; the program gives the facade the factory that makes it, as
// the cloud cannot see the teams. Lives on the UI thread.
class ViewerCloudTeamGateway : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ViewerCloudTeamGateway() override;

    // The signed-in account's id; none while signed out and once disposed.
    virtual std::optional<QString> currentAccountId() const = 0;
    virtual ReviewGateway &reviewGateway() = 0;
    // The account's review notifications; none when the gateway serves none.
    virtual ReviewNotificationGateway *notificationGateway() { return nullptr; }
    // Ends the service: every call under way ends as an account change, later calls find
    // nobody signed in. Only the first call does the work.
    virtual void dispose() = 0;

Q_SIGNALS:
    // The signed-in account's id changed (none: signed out).
    void accountIdChanged(const std::optional<QString> &accountId);
    // No later change will be heard: the account stream ended.
    void accountStreamEnded();
};

} // namespace korvane
