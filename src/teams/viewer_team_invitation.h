#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "teams/viewer_team_enums.h"
#include "teams/viewer_team_shared_project.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// One entry of an invitation's e-mail history.
struct ViewerTeamEmailAttempt
{
    Instant attemptedAt;
    ViewerTeamEmailStatus status = ViewerTeamEmailStatus::notSent;
    bool isReminder = false;

    bool operator==(const ViewerTeamEmailAttempt &) const = default;

    static ViewerTeamEmailAttempt fromJson(const Json &value);
};

// The invitation e-mail function's answer: sending, sent (with its time) or uncertain.
struct ViewerTeamEmailResult
{
    ViewerTeamEmailStatus status = ViewerTeamEmailStatus::sending;
    std::optional<Instant> sentAt;

    bool operator==(const ViewerTeamEmailResult &) const = default;

    static ViewerTeamEmailResult fromJson(const Json &value);
};

// An invitation to a team, addressed to one e-mail, with the projects the recipient will see.
// Its acceptance and its e-mail are two states the backend keeps, with a version that moves on
// every change. The getters compare against `now`.
struct ViewerTeamInvitation
{
    static constexpr qint64 kMaxReminders = 3;

    QString id;
    QString teamId;
    QString teamName;
    QString email; // the recipient's
    ViewerTeamInvitationStatus status = ViewerTeamInvitationStatus::pending;
    Instant expiresAt;
    QList<ViewerTeamProjectRef> projects;
    ViewerTeamEmailStatus emailStatus = ViewerTeamEmailStatus::notSent;
    std::optional<Instant> emailSentAt;
    qint64 version = 1;
    std::optional<Instant> createdAt;
    std::optional<Instant> emailLastSentAt;
    std::optional<Instant> emailNextReminderAt;
    qint64 emailReminderCount = 0;
    QList<ViewerTeamEmailAttempt> emailHistory;

    bool operator==(const ViewerTeamInvitation &) const = default;

    // Pending with its expiry still ahead.
    bool isPending(const Instant &now = Instant::now()) const;
    // Expired, or pending with its expiry passed.
    bool canRenew(const Instant &now = Instant::now()) const;
    // Pending, e-mail sent, fewer than three reminders, and the next reminder time reached.
    bool canRemind(const Instant &now = Instant::now()) const;
    // Pending, and its e-mail neither sending nor uncertain.
    bool canEditProjects(const Instant &now = Instant::now()) const;
    // Pending, and its e-mail not sent or failed.
    bool canSendEmail(const Instant &now = Instant::now()) const;

    // Fails with ViewerTeamException invalidData.
    static ViewerTeamInvitation fromJson(const Json &value);
};

} // namespace korvane
