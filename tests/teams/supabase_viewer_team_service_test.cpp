/*
 * Drives the team service through a fake transport and checks what it sends, which answers it
 * accepts and how its calls fail. Typically a test starts an operation, looks at the recorded
 * call, settles it by hand and then compares the future's outcome as a word. An operation has to
 * be started before it is answered, because the fake settles its last recorded call. The clock is
 * fixed, so the checks on the end of access do not depend on the day of the run.
 */
#include "../cloud/cloud_await.h"
#include "cloud/viewer_team_exception.h"
#include "fake_team_transport.h"
#include "review/review_failure.h"
#include "support/event_waits.h"
#include "team_record_rows.h"
#include "teams/supabase_viewer_team_service.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvane::supabase_viewer_team_service_test {

using namespace korvane::testing;

const QString kAccount = kMemberId;
// A fixed midday lets the border be tested to the second: an end of access at 12:00:00 or 11:59:59
// is refused, while one on 2026-06-01 is accepted.
const Instant kNow = *parseStrictIso8601(QStringLiteral("2026-03-03T12:00:00Z"));

// The text must be a valid strict ISO 8601 time, because the parser's optional is dereferenced
// without a check.
Instant at(const char *text)
{
    return *parseStrictIso8601(QString::fromLatin1(text));
}

// A service over a fake transport, signed in as kAccount, at kNow.
struct ServiceMachine
{
    // Kept as a raw pointer so that tests can reach the transport after the service has taken
    // ownership of it. It stands before the service because members are initialised in the order
    // of declaration, and the service's initialiser reads it.
    FakeTeamTransport *transport = new FakeTeamTransport;
    SupabaseViewerTeamService service;

    ServiceMachine()
        : service(
            std::unique_ptr<ViewerTeamTransport>(signedIn(transport)), {}, [] { return kNow; })
    {
    }

    // Sets the account directly, without a signal, and runs while the service's arguments are
    // being built. The service therefore finds a signed-in transport from its first moment and has
    // no account change to deal with.
    static FakeTeamTransport *signedIn(FakeTeamTransport *transport)
    {
        transport->account = kAccount;
        return transport;
    }

    const FakeTeamTransport::Call &lastCall() const { return transport->calls.last(); }
    qsizetype sent() const { return transport->calls.size(); }
};

// "ok", or the failure's kind as its name in ViewerTeamFailure.
template <typename T>
QString outcomeOf(QFuture<T> future)
{
    // Indexed by the enum's integer value, so order and number must follow the declaration of
    // ViewerTeamFailure. A kind inserted in the middle would shift the names after it and make
    // tests report the wrong kind.
    static const char *names[] = { "signInRequired", "permissionDenied", "accountChanged",
        "unavailable", "invalidData", "invalidInput", "conflict", "rateLimited", "uncertain",
        "senderNotConfigured", "senderAuthFailed", "sendFailed" };
    try {
        await(future);
        return QStringLiteral("ok");
    } catch (const ViewerTeamException &failure) {
        return QString::fromLatin1(names[int(failure.failure())]);
    } catch (const Failure &failure) {
        // Another sort of failure comes back as its message, so the comparison in the test fails
        // and prints what really happened.
        return failure.message();
    }
}

ViewerTeamProjectRef hisa(std::optional<Instant> expiresAt = std::nullopt)
{
    return { .ownerId = kTeamOwnerId,
        .projectId = QStringLiteral("hisa"),
        .projectName = QStringLiteral("Hiša"),
        .expiresAt = expiresAt };
}

Json invitationFor(const char *email, const Json &projects)
{
    Json row = invitationRow();
    row["email"] = email;
    row["projects"] = projects;
    // Taken from the given list, so that the row agrees with itself and a refusal can only come
    // from the e-mail or the projects under test.
    row["project_count"] = projects.size();
    return row;
}

TEST(SupabaseViewerTeamService, ChecksItsInputBeforeSending)
{
    // Each entry starts one operation with a single fault in its input. The results are dropped
    // with then(), which gives the differing operations one signature; a failure skips that step
    // and still reaches the returned future.
    const std::vector<
        std::pair<const char *, std::function<QFuture<void>(SupabaseViewerTeamService &)>>>
        refused{
            { "team name of 81",
                [](auto &s) { return s.createTeam(QString(81, u'e')).then([](ViewerTeam) {}); } },
            { "line break in name",
                [](auto &s) {
                    // The break sits inside the name, where trimming the ends cannot take it away.
                    return s.createTeam(QStringLiteral("Ekipa\nSever")).then([](ViewerTeam) {});
                } },
            { "DEL in name",
                [](auto &s) {
                    // DEL is 0x7f, above the printable ASCII characters, so a check that only
                    // looks for codes below the space would let it through.
                    return s.createTeam(QStringLiteral("Ekipa\x7f")).then([](ViewerTeam) {});
                } },
            { "blank name",
                [](auto &s) {
                    // Not empty as typed, but nothing is left of it after trimming.
                    return s.createTeam(QStringLiteral("  ")).then([](ViewerTeam) {});
                } },
            { "201 projects",
                [](auto &s) {
                    QList<ViewerTeamProjectRef> many;
                    // The ids run from p0 to p200 and all differ, so the number of projects is the
                    // reason for the refusal and not a repeated one.
                    for (int index = 0; index < 201; ++index) {
                        many.append(hisa());
                        many.last().projectId = QStringLiteral("p%1").arg(index);
                    }
                    return s.invite(QStringLiteral("ana@primer.si"), many, kTeamId)
                        .then([](ViewerTeamInvitation) {});
                } },
            { "the same project twice",
                [](auto &s) {
                    // The two references differ only in their end of access. Duplicates are thus
                    // judged by the project and not by the whole reference.
                    return s
                        .invite(QStringLiteral("ana@primer.si"),
                            { hisa(), hisa(at("2026-09-01T00:00:00Z")) }, kTeamId)
                        .then([](ViewerTeamInvitation) {});
                } },
            { "no project",
                [](auto &s) {
                    return s.invite(QStringLiteral("ana@primer.si"), {}, kTeamId)
                        .then([](ViewerTeamInvitation) {});
                } },
            { "control character in e-mail",
                [](auto &s) {
                    // The literal is split because a hex escape swallows the hex digits that
                    // follow it: written in one piece, \x01a would become the single character
                    // 0x1a and the letter would be lost.
                    return s
                        .invite(QStringLiteral("an\x01"
                                               "a@primer.si"),
                            { hisa() }, kTeamId)
                        .then([](ViewerTeamInvitation) {});
                } },
            { "DEL in e-mail",
                [](auto &s) {
                    return s.invite(QStringLiteral("ana\x7f@primer.si"), { hisa() }, kTeamId)
                        .then([](ViewerTeamInvitation) {});
                } },
            { "end of access now", [](auto &s) { return s.attachProject(hisa(kNow), kTeamId); } },
            { "end of access past",
                [](auto &s) {
                    // One second before the fixed clock. Together with the case above, where the
                    // end equals the clock, it shows that the end must lie strictly later than
                    // now.
                    return s.attachProject(hisa(at("2026-03-03T11:59:59Z")), kTeamId);
                } },
            { "project id ..",
                [](auto &s) {
                    ViewerTeamProjectRef up = hisa();
                    // In a path these two dots would mean the parent folder. The rest of the
                    // reference stays valid, so the id alone causes the refusal.
                    up.projectId = QStringLiteral("..");
                    return s.attachProject(up, kTeamId);
                } },
            { "team id not a UUID",
                [](auto &s) { return s.attachProject(hisa(), QStringLiteral("ekipa")); } },
            { "owner role",
                [](auto &s) {
                    // Both ids are valid here, so it is the role itself that this call refuses to
                    // give.
                    return s.setMemberRole(ViewerTeamRole::owner, kTeamId, kMemberId);
                } },
            { "end of access until now",
                [](auto &s) { return s.setProjectAccessUntil(kNow, hisa(), kTeamId, kMemberId); } },
            { "invitation id not a UUID",
                [](auto &s) {
                    return s.sendInvitationEmail(QStringLiteral("x"))
                        .then([](ViewerTeamEmailResult) {});
                } },
        };
    for (const auto &[what, start] : refused) {
        SCOPED_TRACE(what);
        ServiceMachine machine;
        // The refusal has to come by itself, since this test never answers a call.
        EXPECT_EQ(outcomeOf(start(machine.service)), QStringLiteral("invalidInput"));
        EXPECT_EQ(machine.sent(), 0);
    }
}

TEST(SupabaseViewerTeamService, SendsNormalisedArguments)
{
    ServiceMachine machine;
    // Trimming takes the spaces and the tab from both ends and leaves the inner space, so the name
    // sent is "Ekipa Sever".
    QFuture<ViewerTeam> created = machine.service.createTeam(QStringLiteral("  Ekipa Sever \t"));
    EXPECT_EQ(machine.lastCall().name, QStringLiteral("viewer_team_create"));
    EXPECT_EQ(machine.lastCall().parameters, (Json{ { "p_name", "Ekipa Sever" } }));
    machine.transport->answer(teamRow());
    EXPECT_EQ(await(created).name, QStringLiteral("Ekipa Sever"));

    const QList<ViewerTeamProjectRef> selection{ hisa(at("2026-06-01T08:00:00Z")) };
    QFuture<ViewerTeamInvitation> invited =
        machine.service.invite(QStringLiteral("  ANA@Primer.SI "), selection, kTeamId);
    // A reference into the list of recorded calls. Another call may make the list move its
    // entries, so it is read before the next operation starts.
    const Json &sent = machine.lastCall().parameters;
    EXPECT_EQ(sent["p_email"], "ana@primer.si");
    // The project's name is not sent, only its ids and the end of access. The time gains
    // milliseconds on the way: 08:00:00Z goes out as 08:00:00.000Z.
    EXPECT_EQ(sent["p_projects"],
        Json::array({ Json{ { "owner_id", kTeamOwnerId.toStdString() }, { "project_id", "hisa" },
            { "expires_at", "2026-06-01T08:00:00.000Z" } } }));
    machine.transport->answer(invitationRow());
    EXPECT_EQ(await(invited).id, kInvitationId);

    QFuture<void> removed = machine.service.setMemberRole(std::nullopt, kTeamId, kMemberId);
    // An empty role must travel as an explicit null. Leaving the key out would not do, because a
    // missing key may not be read from a const JSON object.
    EXPECT_TRUE(machine.lastCall().parameters["p_role"].is_null());
    // The acknowledgement may say false and the operation still succeeds; the flag only has to be
    // there as a boolean.
    machine.transport->answer(Json{ { "updated", false } });
    EXPECT_EQ(outcomeOf(removed), QStringLiteral("ok"));

    QFuture<void> unlimited =
        machine.service.setProjectAccessUntil(std::nullopt, hisa(), kTeamId, kMemberId);
    EXPECT_TRUE(machine.lastCall().parameters["p_expires_at"].is_null());
    machine.transport->answer(Json{ { "updated", true } });
    EXPECT_EQ(outcomeOf(unlimited), QStringLiteral("ok"));

    ViewerTeamInvitation invitation = ViewerTeamInvitation::fromJson(invitationRow());
    QFuture<ViewerTeamInvitation> updated = machine.service.updateInvitation(invitation, selection);
    // The 3 comes from the row the invitation was parsed from. An update hands back the version it
    // started from, which lets the receiver recognise a stale copy.
    EXPECT_EQ(machine.lastCall().parameters["p_expected_version"], 3);
    machine.transport->answer(invitationRow());
    EXPECT_EQ(outcomeOf(updated), QStringLiteral("ok"));
}

// Each case starts one operation and answers it; the outcome is the operation's.
struct AnswerCase
{
    const char *what;
    std::function<QFuture<void>(SupabaseViewerTeamService &)> start;
    Json answer;
    const char *outcome;
};

// Removes the result type so that differing operations fit into one table. A failure passes
// through unchanged, because the continuation runs only for a value.
template <typename T>
QFuture<void> dropping(QFuture<T> future)
{
    return future.then([](T) {});
}

TEST(SupabaseViewerTeamService, AcceptsOnlyAnswersThatEchoTheCall)
{
    const QList<ViewerTeamProjectRef> selection{ hisa(at("2026-06-01T08:00:00Z")) };
    const auto inviteAna = [selection](SupabaseViewerTeamService &s) {
        return dropping(s.invite(QStringLiteral("ana@primer.si"), selection, kTeamId));
    };
    const auto renew = [selection](SupabaseViewerTeamService &s) {
        return dropping(
            s.renewInvitation(ViewerTeamInvitation::fromJson(invitationRow()), selection));
    };
    const auto update = [selection](SupabaseViewerTeamService &s) {
        return dropping(
            s.updateInvitation(ViewerTeamInvitation::fromJson(invitationRow()), selection));
    };
    Json renewed = invitationRow();
    // Renewing must bring a new id and updating must keep the old one, so this same row is right
    // for the first and wrong for the second.
    renewed["id"] = "9b1e7c3a-9d2f-4a6b-8c0d-1e2f3a4b5c6d";
    // The e-mail is the one asked for and the end is 08:00:01 instead of 08:00:00, so that one
    // second decides the case.
    Json secondLater =
        invitationFor("ana@primer.si", Json::array({ projectRefRow("2026-06-01T08:00:01Z") }));
    Json otherEmail = invitationFor("bor@primer.si", invitationRow()["projects"]);
    Json twoTeams = Json{ { "projects", Json::array({ sharedProjectRow(), sharedProjectRow() }) } };
    // Moves the second row to another team. A project may appear once for each team that shares
    // it, so this list passes, while two rows with the same project and team are refused.
    twoTeams["projects"][1]["team_id"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    Json sameTwice =
        Json{ { "projects", Json::array({ sharedProjectRow(), sharedProjectRow() }) } };
    Json wrongTeam = adminSnapshotRow();
    wrongTeam["team"]["id"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    // Emptied so that invitations of the former team cannot be what gets the answer refused.
    wrongTeam["invitations"] = Json::array();
    Json notRevoked = invitationRow();
    Json revoked = invitationRow();
    // A revocation is accepted only when the returned row carries this status; the untouched row
    // above stands for an answer that changed nothing.
    revoked["status"] = "revoked";
    const auto ack = [](SupabaseViewerTeamService &s) {
        return s.setProjectAccess(true, hisa(), kTeamId, kMemberId);
    };

    const std::vector<AnswerCase> cases{
        { "invite", inviteAna, invitationRow(), "ok" },
        { "invite answered for another e-mail", inviteAna, otherEmail, "invalidData" },
        { "invite answered with an end a second later", inviteAna, secondLater, "invalidData" },
        { "renew with a new id", renew, renewed, "ok" },
        { "renew answered with the old id", renew, invitationRow(), "invalidData" },
        { "update answered with a new id", update, renewed, "invalidData" },
        { "acknowledged false", ack, Json{ { "updated", false } }, "ok" },
        { "acknowledgement without updated", ack, Json::object(), "invalidData" },
        { "acknowledgement as text", ack, Json{ { "updated", "true" } }, "invalidData" },
        { "the same project through two teams",
            [](auto &s) { return dropping(s.listSharedProjects()); }, twoTeams, "ok" },
        { "the same shared project twice", [](auto &s) { return dropping(s.listSharedProjects()); },
            sameTwice, "invalidData" },
        { "administration of another team", [](auto &s) { return dropping(s.loadAdmin(kTeamId)); },
            wrongTeam, "invalidData" },
        { "revocation not revoked", [](auto &s) { return s.revokeInvitation(kInvitationId); },
            notRevoked, "invalidData" },
        { "revocation", [](auto &s) { return s.revokeInvitation(kInvitationId); }, revoked, "ok" },
        { "attached another project",
            [](auto &s) {
                ViewerTeamProjectRef other = hisa();
                // The call asks for "drugi" while the answer describes another project, so
                // accepting it would report the wrong project as attached.
                other.projectId = QStringLiteral("drugi");
                return s.attachProject(other, kTeamId);
            },
            projectRefRow(), "invalidData" },
        { "access review of another member",
            [](auto &s) { return dropping(s.reviewMemberAccess(kTeamId, kTeamOwnerId)); },
            accessReviewRow(), "invalidData" },
        { "resolved another team's share",
            [](auto &s) {
                return dropping(s.resolveSharedProject(kTeamOwnerId, QStringLiteral("hisa"),
                    QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")));
            },
            sharedProjectRow(), "invalidData" },
        { "an array for a team",
            [](auto &s) { return dropping(s.createTeam(QStringLiteral("E"))); }, Json::array(),
            "invalidData" },
    };
    for (const AnswerCase &row : cases) {
        SCOPED_TRACE(row.what);
        ServiceMachine machine;
        QFuture<void> running = row.start(machine.service);
        // Stops the test when nothing was sent, because answering would then reach for the last
        // entry of an empty list.
        ASSERT_EQ(machine.sent(), 1);
        machine.transport->answer(row.answer);
        EXPECT_EQ(outcomeOf(running), QString::fromLatin1(row.outcome));
    }
}

TEST(SupabaseViewerTeamService, AnAccountChangeDuringACallEndsIt)
{
    const std::vector<std::pair<const char *, std::function<void(FakeTeamTransport &)>>> endings{
        { "answered", [](FakeTeamTransport &t) { t.answer(teamRow()); } },
        { "refused",
            [](FakeTeamTransport &t) {
                // Even a refusal with a reason of its own is reported as a changed account, since
                // it belongs to the earlier sign-in.
                t.fail(ViewerTeamException(ViewerTeamFailure::permissionDenied));
            } },
    };
    for (const auto &[what, end] : endings) {
        SCOPED_TRACE(what);
        ServiceMachine machine;
        QFuture<ViewerTeam> created = machine.service.createTeam(QStringLiteral("Ekipa"));
        // The account is the same at the start and at the end, so comparing the two ids would miss
        // the change. The service has to notice that a switch took place in between.
        machine.transport->switchTo(std::nullopt);
        machine.transport->switchTo(kAccount); // the same account signs in again
        end(*machine.transport);
        EXPECT_EQ(outcomeOf(created), QStringLiteral("accountChanged"));
    }

    // Unchanged, the transport's failure passes as it came.
    ServiceMachine machine;
    QFuture<ViewerTeam> created = machine.service.createTeam(QStringLiteral("Ekipa"));
    machine.transport->fail(ViewerTeamException(ViewerTeamFailure::rateLimited));
    EXPECT_EQ(outcomeOf(created), QStringLiteral("rateLimited"));
}

// A window that starts signed out makes its service before the sign-in; the transport then
// tells its listeners in the order they connected, and the page's listener starts the team load
// on the same news. The load counts for the new account whichever listener hears it first, and
// the service's own listeners hear of the new account once.
TEST(SupabaseViewerTeamService, ALoadStartedOnTheSignInAnswersWhicheverListenerHearsItFirst)
{
    for (const bool pageFirst : { true, false }) {
        SCOPED_TRACE(pageFirst ? "the page hears it first" : "the service hears it first");
        auto *transport = new FakeTeamTransport; // signed out
        // Starts empty so that the page can connect before the service exists. The listener holds
        // a reference to it and must not run until emplace() has filled it.
        std::optional<SupabaseViewerTeamService> service;
        QFuture<ViewerTeamOverview> loaded;
        QObject page;
        const auto listen = [&] {
            QObject::connect(transport, &ViewerTeamTransport::accountIdChanged, &page,
                [&](const std::optional<QString> &id) {
                    if (id) {
                        // When the page comes first, this runs before the service has handled the
                        // signal itself, and the load must still count for the new account.
                        loaded = service->listTeams();
                    }
                });
        };
        if (pageFirst) {
            listen();
        }
        service.emplace(std::unique_ptr<ViewerTeamTransport>(transport), ViewerTeamReviewFactory{},
            [] { return kNow; });
        if (!pageFirst) {
            listen();
        }
        QList<std::optional<QString>> heard;
        QObject::connect(&*service, &ViewerCloudTeamGateway::accountIdChanged,
            [&heard](const std::optional<QString> &id) { heard.append(id); });
        // The listeners run inside this call, so the load has already been sent when it returns
        // and can be answered at once.
        transport->switchTo(kAccount);
        ASSERT_EQ(transport->calls.size(), 1);
        transport->answer(Json{ { "teams", Json::array() }, { "invitations", Json::array() } });
        EXPECT_EQ(outcomeOf(loaded), QStringLiteral("ok"));
        // A single entry proves that a load started early does not make the service announce the
        // account a second time.
        EXPECT_EQ(heard, QList<std::optional<QString>>({ kAccount }));
    }
}

// The transport refuses an answer as changed whenever the session moved under the call, also
// when only the same account's access token was renewed. A load is then sent once more; a
// change is not, and a real change of account ends every call as changed.
TEST(SupabaseViewerTeamService, ALoadOutlivesARenewedSessionButNotAnotherAccount)
{
    const QString other = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const auto load = [](SupabaseViewerTeamService &s) { return dropping(s.listTeams()); };
    const auto change = [](SupabaseViewerTeamService &s) {
        return dropping(s.createTeam(QStringLiteral("Ekipa")));
    };
    const auto otherSignsIn = [other](FakeTeamTransport &t) { t.switchTo(other); };
    const auto signsOutAndIn = [](FakeTeamTransport &t) {
        t.switchTo(std::nullopt);
        t.switchTo(kAccount);
    };
    const Json overview{ { "teams", Json::array() }, { "invitations", Json::array() } };
    const struct
    {
        const char *name;
        std::function<QFuture<void>(SupabaseViewerTeamService &)> start;
        // Left empty when nothing happens to the account between the start and the refusal.
        std::function<void(FakeTeamTransport &)> meanwhile;
        int refusals; // answered "changed" by the transport before the answer
        Json answer;
        const char *outcome;
        // Counts the repeat as well. A load refused once is sent again, which makes 2; a second
        // refusal is passed on to the caller, so two renewals also stop at 2.
        int sent;
    } rows[] = {
        { "a load across a renewed session", load, {}, 1, overview, "ok", 2 },
        { "a load across two renewals", load, {}, 2, overview, "accountChanged", 2 },
        { "a change across a renewed session", change, {}, 1, teamRow(), "accountChanged", 1 },
        { "a load refused after another account signed in", load, otherSignsIn, 1, overview,
            "accountChanged", 1 },
        { "a load refused after a sign-out and in", load, signsOutAndIn, 1, overview,
            "accountChanged", 1 },
        { "a load answered after another account signed in", load, otherSignsIn, 0, overview,
            "accountChanged", 1 },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ServiceMachine machine;
        QFuture<void> running = row.start(machine.service);
        if (row.meanwhile) {
            row.meanwhile(*machine.transport);
        }
        for (int refusal = 0; refusal < row.refusals && !running.isFinished(); ++refusal) {
            ASSERT_EQ(machine.sent(), refusal + 1);
            machine.transport->fail(ViewerTeamException(ViewerTeamFailure::accountChanged));
            // The repeat may need the event loop to run before it is sent. After the first refusal
            // the wait ends when the count goes from 1 to 2 or the operation has finished.
            ASSERT_TRUE(
                runUntil([&] { return running.isFinished() || machine.sent() > refusal + 1; }));
        }
        // A finished operation gets no answer, as its promise may already have been settled by the
        // refusal. Otherwise the answer goes to the newest call, which after a refusal is the
        // repeat.
        if (!running.isFinished()) {
            machine.transport->answer(row.answer);
        }
        EXPECT_EQ(outcomeOf(running), QString::fromLatin1(row.outcome));
        EXPECT_EQ(machine.sent(), row.sent);
    }
}

TEST(SupabaseViewerTeamService, SignedOutOrDisposedSendsNothing)
{
    ServiceMachine machine;
    machine.transport->switchTo(std::nullopt);
    EXPECT_EQ(outcomeOf(machine.service.sendInvitationReminder(kInvitationId)),
        QStringLiteral("signInRequired"));
    EXPECT_EQ(machine.sent(), 0);

    machine.transport->switchTo(kAccount);
    // Sent before the service is disposed of, so this is the one call counted at the end.
    QFuture<ViewerTeamOverview> running = machine.service.listTeams();
    QList<std::optional<QString>> seen;
    // Connected only after the sign-in above, so that an entry in the list could only come from
    // what follows.
    QObject::connect(&machine.service, &ViewerCloudTeamGateway::accountIdChanged,
        [&seen](const std::optional<QString> &id) { seen.append(id); });
    machine.service.dispose();
    // The answer is a good one but arrives after disposal, so the caller gets a failure and no
    // data.
    machine.transport->answer(Json{ { "teams", Json::array() }, { "invitations", Json::array() } });
    EXPECT_EQ(outcomeOf(running), QStringLiteral("accountChanged"));
    // The transport still has its account here; it is the disposed service that no longer reports
    // one.
    EXPECT_FALSE(machine.service.currentAccountId().has_value());
    EXPECT_EQ(outcomeOf(machine.service.listTeams()), QStringLiteral("signInRequired"));
    machine.transport->switchTo(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    EXPECT_TRUE(seen.isEmpty()); // no longer listening
    EXPECT_EQ(machine.sent(), 1);
}

TEST(SupabaseViewerTeamService, InvitationEmailAndReminder)
{
    {
        ServiceMachine machine;
        QFuture<ViewerTeamEmailResult> sent = machine.service.sendInvitationEmail(kInvitationId);
        EXPECT_EQ(machine.lastCall().parameters["invitation_id"], kInvitationId.toStdString());
        machine.transport->answer(Json{ { "invitation_id", kInvitationId.toStdString() },
            { "status", "sent" }, { "sent_at", "2026-03-03T12:00:01Z" } });
        EXPECT_EQ(await(sent).status, ViewerTeamEmailStatus::sent);
    }
    // An answer that says "sent" but names another invitation, or none, leaves open which e-mail
    // went out and ends as uncertain. One with the status "failed", or one that is not an object,
    // is invalid data.
    const std::vector<std::pair<Json, const char *>> answers{
        { Json{ { "invitation_id", "7c9e6679-7425-40de-944b-e07fc1f90ae7" }, { "status", "sent" },
              { "sent_at", "2026-03-03T12:00:01Z" } },
            "uncertain" },
        { Json{ { "status", "sent" }, { "sent_at", "2026-03-03T12:00:01Z" } }, "uncertain" },
        { Json{ { "invitation_id", kInvitationId.toStdString() }, { "status", "failed" } },
            "invalidData" },
        { Json::array(), "invalidData" },
    };
    for (const auto &[answer, outcome] : answers) {
        SCOPED_TRACE(answer.dump());
        ServiceMachine machine;
        QFuture<ViewerTeamEmailResult> sent = machine.service.sendInvitationEmail(kInvitationId);
        machine.transport->answer(answer);
        EXPECT_EQ(outcomeOf(sent), QString::fromLatin1(outcome));
    }

    ServiceMachine machine;
    QFuture<ViewerTeamEmailResult> reminded = machine.service.sendInvitationReminder(kInvitationId);
    EXPECT_EQ(machine.lastCall().name, QStringLiteral("viewer_team_prepare_invitation_reminder"));
    machine.transport->answer(Json{ { "updated", true } });
    // The e-mail is sent by a continuation of the preparation, so pending events must run before
    // the second call can be expected.
    settle();
    ASSERT_EQ(machine.sent(), 2);
    EXPECT_EQ(machine.lastCall().name, QStringLiteral("korvane-team-invitation-email"));
    machine.transport->answer(
        Json{ { "invitation_id", kInvitationId.toStdString() }, { "status", "sending" } });
    // An e-mail still being sent is a valid result too, and it needs no time of sending.
    EXPECT_EQ(await(reminded).status, ViewerTeamEmailStatus::sending);

    // An account change between the preparation and the e-mail sends no e-mail.
    ServiceMachine changing;
    QFuture<ViewerTeamEmailResult> interrupted =
        changing.service.sendInvitationReminder(kInvitationId);
    changing.transport->switchTo(std::nullopt);
    changing.transport->switchTo(kAccount);
    // The preparation itself succeeds, so only the account change can be what holds the e-mail
    // back. The one call counted below is the preparation.
    changing.transport->answer(Json{ { "updated", true } });
    EXPECT_EQ(outcomeOf(interrupted), QStringLiteral("accountChanged"));
    EXPECT_EQ(changing.sent(), 1);
}

TEST(SupabaseViewerTeamService, ReviewCallsGoToTheOwnedReviewService)
{
    ServiceMachine machine;
    const ReviewScope scope(kTeamOwnerId, QStringLiteral("hisa"), QString(64, u'a'));
    try {
        // The machine gives the service an empty review factory, so a review call has nothing to
        // go to and must fail as unavailable.
        await(machine.service.loadReview(scope, std::nullopt));
        ADD_FAILURE() << "a service without reviews loaded one";
    } catch (const ReviewException &failure) {
        EXPECT_EQ(failure.kind(), ReviewFailure::unavailable);
    }
    // The service is its own review gateway. The cast picks out its ReviewGateway base, so that
    // both sides point to the same part of the object.
    EXPECT_EQ(&machine.service.reviewGateway(), static_cast<ReviewGateway *>(&machine.service));
}

} // namespace korvane::supabase_viewer_team_service_test
