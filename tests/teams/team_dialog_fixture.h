/*
 * Runs the team dialog against a fake service at a fixed time, so that screen tests need no
 * server. The small builders make one consistent set of teams, members, projects and invitations,
 * which a test can alter before handing it to the service. TeamDialogMachine opens the dialog,
 * after which a test answers the dialog's requests, clicks by object name and reads back the
 * visible texts. Calls may stay unanswered for as long as a test likes, so the machine pumps
 * events a fixed number of times instead of waiting for an action to end.
 */
#pragma once

#include "base/instant.h"
#include "fake_team_service.h"
#include "support/event_waits.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_dialog.h"
#include "teams/screens/viewer_team_dialog_controller.h"
#include "teams/screens/viewer_team_dialog_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <memory>

namespace korvane::testing {

// The text must be valid strict ISO 8601, as the parsed value is used without a check.
inline Instant teamTime(const char *utc)
{
    return *parseStrictIso8601(QString::fromLatin1(utc));
}

// The clock of every team screen test: 10 March 2026, noon in Ljubljana.
inline Instant teamNow()
{
    // Summer time starts on 29 March 2026, so on this day Ljubljana is one hour ahead of UTC and
    // 11:00Z is 12:00 there.
    return teamTime("2026-03-10T11:00:00Z");
}

inline const QString kOwner = QStringLiteral("owner-1");
inline const QString kTeam = QStringLiteral("team-1");

// The parameters start with the project id, but the reference starts with its owner. Both are
// strings, so swapping them would still compile.
inline ViewerTeamProjectRef teamProject(const QString &id, const QString &name,
    const QString &owner = kOwner, std::optional<Instant> expiresAt = std::nullopt)
{
    return { owner, id, name, expiresAt };
}

inline ViewerTeamMember teamMember(const QString &userId, const QString &email,
    ViewerTeamRole role = ViewerTeamRole::member, bool active = true)
{
    ViewerTeamMember member;
    member.userId = userId;
    member.email = email;
    member.role = role;
    member.isActive = active;
    return member;
}

inline ViewerTeamInvitation teamInvitation(const QString &id, const QString &email,
    QList<ViewerTeamProjectRef> projects = {}, qint64 version = 1)
{
    ViewerTeamInvitation invitation;
    invitation.id = id;
    invitation.teamId = kTeam;
    invitation.teamName = QStringLiteral("Tajhmajster");
    invitation.email = email;
    // At teamNow() the invitation is four days and one hour old and has nine days and 23 hours
    // left, so it has not expired.
    invitation.expiresAt = teamTime("2026-03-20T10:00:00Z");
    invitation.createdAt = teamTime("2026-03-06T10:00:00Z");
    invitation.projects = std::move(projects);
    invitation.version = version;
    return invitation;
}

// The owner's team: the owner, an active member, a revoked one; two projects; one pending
// invitation.
inline ViewerTeamAdminSnapshot teamSnapshot()
{
    ViewerTeamAdminSnapshot admin;
    admin.team = { kTeam, QStringLiteral("Tajhmajster"), ViewerTeamRole::owner };
    // The last member, user-3, is the revoked one: only isActive differs, the role stays member.
    admin.members = { teamMember(
                          kOwner, QStringLiteral("lastnik@example.com"), ViewerTeamRole::owner),
        teamMember(QStringLiteral("user-2"), QStringLiteral("ana@example.com")),
        teamMember(QStringLiteral("user-3"), QStringLiteral("bor@example.com"),
            ViewerTeamRole::member, false) };
    admin.projects = { teamProject(QStringLiteral("p-1"), QStringLiteral("Hiša Novak")),
        teamProject(QStringLiteral("p-2"), QStringLiteral("Blok Center")) };
    // Only user-2 on p-1 has a grant; p-2 is shared with the team but granted to nobody.
    admin.grants = { { QStringLiteral("user-2"), kOwner, QStringLiteral("p-1"), std::nullopt } };
    // Takes p-1 from admin.projects, so the projects must be filled in before this line.
    admin.invitations = { teamInvitation(
        QStringLiteral("inv-1"), QStringLiteral("cene@example.com"), { admin.projects.front() }) };
    return admin;
}

inline ViewerTeamOverview teamOverview()
{
    // The account owns the first team and is a plain member of the second, so both roles appear in
    // the list.
    return { { { kTeam, QStringLiteral("Tajhmajster"), ViewerTeamRole::owner },
                 { QStringLiteral("team-2"), QStringLiteral("Sosedje"), ViewerTeamRole::member } },
        {} };
}

// Answers a picked day of the end date controls.
class TeamDatePicker : public DatePicker
{
public:
    // Calls back before it returns. While answer is the default, invalid date, nothing is called,
    // as if the picker had been closed without a choice.
    void pickDate(QWidget *, const DatePickerRequest &, std::function<void(QDate)> picked) override
    {
        if (answer.isValid()) {
            picked(answer);
        }
    }
    QDate answer;
};

// The team dialog over a window of its own, on a fake service, at teamNow().
struct TeamDialogMachine
{
    explicit TeamDialogMachine(std::function<void(ViewerTeamDialog &)> adjust = {},
        std::function<void(FakeTeamService &)> script = {})
        : service(kOwner)
    {
        // Runs before the view exists, so answers prepared here are in place when the dialog sends
        // its first request.
        if (script) {
            script(service);
        }
        window.resize(1000, 900);
        window.show();
        ViewerTeamDialog dialog;
        dialog.service = &service;
        dialog.accountId = kOwner;
        dialog.datePicker = &picker;
        dialog.now = [] { return teamNow(); };
        dialog.onOpenProjects = [this](const QString &team, const std::optional<QString> &project) {
            opened.emplace_back(team, project);
        };
        // Runs after the defaults are set, so a test can replace any of them, such as the clock or
        // the account.
        if (adjust) {
            adjust(dialog);
        }
        view = new ViewerTeamDialogView(std::move(dialog), &window);
        view->show();
        settle();
    }

    ViewerTeamDialogController &controller() const { return view->controller(); }
    ViewerTeamDialogPage page() const { return controller().frame().page; }

    // Does not wait for busy to fall: a request the test has not answered yet would keep it
    // waiting.
    void settle() const
    {
        for (int round = 0; round < 5; ++round) {
            QApplication::processEvents();
            // processEvents() alone leaves deleteLater() objects alive when no event loop is
            // running. Without this line, replaced widgets would still turn up in findChildren().
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename Widget = QAbstractButton>
    Widget *find(const QString &key) const
    {
        for (Widget *found : view->findChildren<Widget *>(key)) {
            if (found->isVisibleTo(view)) {
                return found;
            }
        }
        return nullptr;
    }
    // Gives false for a missing or disabled button instead of failing, so a test can also check
    // that a button cannot be used.
    bool click(const QString &key) const
    {
        QAbstractButton *button = find(key);
        if (!button || !button->isEnabled()) {
            return false;
        }
        button->click();
        settle();
        return true;
    }
    // The first visible button with `text`.
    QAbstractButton *button(const QString &text) const
    {
        for (QAbstractButton *found : view->findChildren<QAbstractButton *>()) {
            // The whole text must match, whereas shows() accepts a part.
            if (found->text() == text && found->isVisibleTo(view)) {
                return found;
            }
        }
        return nullptr;
    }
    // Every visible text of the dialog, one per line.
    QString texts() const
    {
        QStringList lines;
        for (QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisibleTo(view) && !label->text().isEmpty()) {
                lines.append(label->text());
            }
        }
        return lines.join(u'\n');
    }
    // Searches the joined lines, so a text with a line break can match across two neighbouring
    // labels.
    bool shows(const QString &text) const { return texts().contains(text); }

    // From the overview to the administration page of the team.
    void openAdmin(const ViewerTeamAdminSnapshot &admin = teamSnapshot())
    {
        // The dialog asked for its teams when it opened. The loadAdmin answer is set before the
        // click, because opening the team is what requests it.
        service.answer(QStringLiteral("listTeams"), teamOverview());
        settle();
        service.always(QStringLiteral("loadAdmin"), admin);
        click(QStringLiteral("team-open:") + kTeam);
    }
    void typeRecipients(const QString &text) const
    {
        // Needs the invitation page to be open. Replaces whatever was typed before.
        find<QPlainTextEdit>(QStringLiteral("team-recipient"))->setPlainText(text);
        settle();
    }

    // Members are destroyed in reverse order: the window goes first and takes the view with it,
    // while the picker and the service the view points to still exist. Keep both declared above
    // window.
    FakeTeamService service;
    TeamDatePicker picker;
    QWidget window;
    ViewerTeamDialogView *view = nullptr;
    std::vector<std::pair<QString, std::optional<QString>>> opened;
};

} // namespace korvane::testing
