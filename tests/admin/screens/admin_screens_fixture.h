/*
 * Supplies the made-up accounts, reviews, installations and invitations that the screen tests hand
 * to the fake administration, and the helpers that read a screen back. The builders return plain
 * values, so a test changes its own copy before it sets it on the fake. settleScreens runs the
 * events that are waiting, so a test calls it after an action and before it reads texts or looks
 * up widgets by key.
 */
#pragma once

#include "admin/viewer_admin_console_user.h"
#include "base/instant.h"
#include "fake_administration_service.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace korvane::testing {

inline const QString kAdminId = QStringLiteral("11111111-1111-4111-8111-111111111111");
inline const QString kUserId = QStringLiteral("22222222-2222-4222-8222-222222222222");
inline const QString kOtherAdminId = QStringLiteral("44444444-4444-4444-8444-444444444444");
// One list call as sent: its offset and query.
using AskedPage = std::pair<qint64, QString>;

inline const ViewerCloudAccount kAdmin{ kAdminId, QStringLiteral("skrbnik@example.com") };

// The n-th made-up account id, a lower-case version-4 UUID.
inline QString madeUserId(int n)
{
    // The number is padded to eight decimal digits: 5 gives 00000005-0000-4000-8000-000000000000.
    return QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0'));
}

inline ViewerAdminConsoleUser consoleUser(const QString &id, const QString &email, bool admin)
{
    ViewerAdminConsoleUser user;
    user.userId = id;
    user.email = email;
    user.isAdmin = admin;
    user.createdAt = parseStrictIso8601(QStringLiteral("2025-01-31T09:00:00Z"));
    user.lastSignInAt = parseStrictIso8601(QStringLiteral("2025-03-05T14:07:00Z"));
    user.accountStatus = ViewerAccountStatus::active;
    user.canBlock = !admin;
    user.canDelete = !admin;
    return user;
}

inline ViewerAccountAdminReview reviewOf(const ViewerAdminConsoleUser &user)
{
    ViewerAccountAdminReview review;
    review.userId = user.userId;
    review.email = user.email;
    review.isAdmin = user.isAdmin;
    // The permissions follow isAdmin alone, not the user's own canBlock and canDelete, so a test
    // that withdraws one from the user must withdraw it from the review too.
    review.canBlock = !user.isAdmin;
    review.canDelete = !user.isAdmin;
    review.ownedProjectCount = 3;
    review.ownedTeamCount = 1;
    review.affectedSharedProjectCount = 2;
    review.ownedStorageObjectCount = 41;
    return review;
}

inline ViewerInstallationObservation installationOf(
    const QString &userId, int n, const QString &lastSeen)
{
    // The time must be a valid strict ISO 8601 text, as the parsed value is dereferenced
    // unchecked.
    return ViewerInstallationObservation{ userId,
        QStringLiteral("viewer-%1-3333-4333-8333-333333333333").arg(n, 8, 10, QLatin1Char('0')),
        QStringLiteral("work"), QStringLiteral("1.4.2"), 142, *parseStrictIso8601(lastSeen) };
}

inline ViewerAppInvitation invitationOf(
    const QString &id, const QString &email, ViewerAppInvitationStatus status)
{
    const Instant at = *parseStrictIso8601(QStringLiteral("2025-03-05T14:08:00Z"));
    ViewerAppInvitation made{ id, email, {}, {}, at, status, std::nullopt };
    // Only a sent invitation carries a sending time; a failed or ready one keeps it empty.
    if (status == ViewerAppInvitationStatus::sent) {
        made.sentAt = at;
    }
    return made;
}

// Lets the answers that are ready reach the screens.
inline void settleScreens()
{
    // Handling one event can post another, hence several rounds. Deferred deletions are sent by
    // hand because processEvents, called outside a running event loop, leaves them waiting.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every text a widget shows in its labels and buttons, visible or not asked.
inline QStringList textsIn(const QWidget *widget, bool visibleOnly = true)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if the widget did, so a dialog that was
        // never shown can be checked too.
        if (!visibleOnly || label->isVisibleTo(widget)) {
            texts.append(label->text());
        }
    }
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
        if (!visibleOnly || button->isVisibleTo(widget)) {
            texts.append(button->text());
        }
    }
    return texts;
}

inline bool showsText(const QWidget *widget, const QString &text)
{
    const QStringList texts = textsIn(widget);
    // A part of one label or button is enough, but a text split over two labels is not found.
    return std::any_of(
        texts.begin(), texts.end(), [&](const QString &shown) { return shown.contains(text); });
}

template <typename Widget = QAbstractButton>
Widget *keyed(const QWidget *widget, const QString &key)
{
    // The key is the object name, searched at any depth; the result is null when no child of that
    // type has it.
    return widget->findChild<Widget *>(key);
}

} // namespace korvane::testing
