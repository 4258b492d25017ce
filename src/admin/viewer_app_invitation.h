#pragma once

#include "base/instant.h"
#include "base/json.h"
#include "base/uuid_v4.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvane {

// The records of app invitations: an invitation, a page of the history and the receipt of a
// send. Built only by their readers, which refuse an answer out of shape with
// ViewerAppInvitationException (invalidResponse).

// `sent`: the mail server accepted the message (delivery is not confirmed); `failed`: the send
// certainly failed and may be repeated; `uncertain`: nothing may be sent again until the
// status is known. On the wire each status is its name.
enum class ViewerAppInvitationStatus { ready, sending, sent, failed, uncertain };

QString viewerAppInvitationStatusName(ViewerAppInvitationStatus status);
std::optional<ViewerAppInvitationStatus> viewerAppInvitationStatusNamed(const QString &name);

struct ViewerAppInvitation
{
    QString invitationId; // lower case
    QString recipientEmail;
    QString recipientName; // "" when the backend gives none
    QString personalMessage; // "" when the backend gives none
    Instant createdAt; // UTC
    ViewerAppInvitationStatus status = ViewerAppInvitationStatus::ready;
    std::optional<Instant> sentAt; // exactly when sent

    bool operator==(const ViewerAppInvitation &) const = default;

    static ViewerAppInvitation fromJson(const Json &json);
};

struct ViewerAppInvitationPage
{
    static constexpr qsizetype kMaxItems = 100;

    QList<ViewerAppInvitation> items; // as the backend ordered them, distinct ids
    qint64 total = 0; // never below the number of items

    bool operator==(const ViewerAppInvitationPage &) const = default;

    static ViewerAppInvitationPage fromJson(const Json &json);
};

struct ViewerAppInvitationReceipt
{
    ViewerAppInvitationStatus status =
        ViewerAppInvitationStatus::sending; // sent, sending, uncertain
    std::optional<Instant> sentAt; // exactly when sent

    bool operator==(const ViewerAppInvitationReceipt &) const = default;

    // The receipt of the send of `invitationId`; throws ViewerAppInvitationException
    // (uncertain) for anything out of shape, as the message may have gone out.
    static ViewerAppInvitationReceipt fromJson(const Json &json, const QString &invitationId);
};

// A new invitation id: a random version-4 UUID in lower case.
QString generateViewerAppInvitationId(const SecureRandomSource &random = openSslRandomBytes);
// A UUID of versions 1 to 5 with the standard variant, lower case only.
bool isViewerAppInvitationId(const QString &text);
// At most 254 code units: a local part, one "@", a domain with a dot inside it; no white space,
// "@", "<", ">" or control characters in either part.
bool isViewerAppInvitationEmail(const QString &text);

} // namespace korvane
