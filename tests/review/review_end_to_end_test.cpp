// Reviews against the real gateway: the owner A, a member B whose grant to the project has not
// ended, and an outsider C. The server decides who may change what, whatever a client sends.
#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "../cloud/cloud_server_seeds.h"
#include "../teams/team_owner_fixture.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "review/cloud/review_notification_service.h"
#include "review/cloud/review_service.h"
#include "review/cloud/viewer_review_rpc_transport.h"
#ifdef KORVANE_REVIEW_CONTROLLER_END_TO_END
#include "review/screens/viewer_review_controller.h"
#include "review/viewer_review_contexts.h"
#include "screens/review_inbox_fakes.h"
#include "support/event_waits.h"
#endif

#include <gtest/gtest.h>

namespace korvane::review_end_to_end_test {

using namespace korvane::testing;
using R = ReviewFailure;

const QString kProject = QStringLiteral("hisa");
// The letter has to be the one ReviewMachine hands to seedRevision, or the scopes would name a
// revision that was not seeded.
const QString kRevision = QString(64, QLatin1Char('a'));
const QString kPhoto = QString(64, QLatin1Char('c'));
// Row ids are chosen by the client. That lets a test repeat an add under the same id and look the
// row up in the database afterwards.
const QString kComment = QStringLiteral("00000000-0000-4000-8000-0000000000c1");
const QString kRequest = QStringLiteral("00000000-0000-4000-8000-0000000000a1");
const QString kOwnersComment = QStringLiteral("00000000-0000-4000-8000-0000000000c2");
const QString kOwnersRequest = QStringLiteral("00000000-0000-4000-8000-0000000000a2");

// Waits for the call and drops its result; nullopt means it succeeded. An exception of another
// type is not caught, so it fails the test instead of passing for a refusal.
template <typename T>
std::optional<ReviewFailure> failureOf(QFuture<T> future)
{
    try {
        await(future);
    } catch (const ReviewException &error) {
        return error.kind();
    }
    return std::nullopt;
}

// Gives equal values at each call, so the context the owner registers is the one that later
// comments and requests name.
ReviewCaptureContext photo()
{
    return ReviewCaptureContext(QStringLiteral("cap-1"), { QStringLiteral("layer-a") }, kPhoto);
}

// The offset moves the start along x and the end along y: line() runs from (0.1, 0.2) to (0.3,
// 0.4), line(0.1) from (0.2, 0.2) to (0.3, 0.5). Rows and updates thus get geometries that can be
// told apart.
ReviewLineGeometry line(double offset = 0)
{
    return ReviewLineGeometry(ReviewPoint(0.1 + offset, 0.2), ReviewPoint(0.3, 0.4 + offset));
}

// One person's machine: a cloud service signed in as them and their review service over it.
struct Party
{
    // Declared first and so destroyed last: the services below keep their paths and cache inside
    // this folder.
    QTemporaryDir home;
    QString email;
    QString id;
    // Must stay above the members that follow. They work over the transport this service owns, and
    // reverse destruction takes them down before it.
    std::unique_ptr<ViewerCloudService> cloud;
    std::unique_ptr<ViewerReviewRpcTransport> rpc;
    std::unique_ptr<ReviewService> reviews;
    std::unique_ptr<ReviewNotificationService> notifications;

    // The account is created in the initializer list, so it exists on the server before the body
    // signs in with it.
    Party(const CloudTestServer &server, const QString &address)
        : email(address)
        , id(server.createUser(address, kPassword))
    {
        ViewerCloudEnvironment environment;
        environment.paths = AppPaths(PathPolicy::portable(), home.path());
        environment.tls = server.sslConfiguration();
        environment.cacheRoot = home.filePath(QStringLiteral("cache"));
        cloud = ViewerCloudConfiguration::initializeIfConfigured(
            CloudBuildSettings{ server.url().toString(), CloudTestServer::hostSuffix(),
                QString::fromLatin1(server.publishableKey()),
                CloudTestServer::publishableKeyPrefix(), QStringLiteral("kv_secret_"), QString() },
            environment);
        // Awaited before the services are built, so the transport already has an account when they
        // first ask for one.
        await(cloud->signIn(address, kPassword));
        // The functions below capture this reference, not a copy, so they are valid for as long as
        // cloud lives.
        SupabaseViewerCloudTransport &transport = cloud->transport();
        // A separate wrapper for raw calls. The two services own wrappers of their own, but all
        // three go through the one signed-in transport and act as the same person.
        rpc = std::make_unique<ViewerReviewRpcTransport>(transport);
        reviews = std::make_unique<ReviewService>(
            [&transport]() -> std::optional<QString> {
                // Asked anew at each call, so a sign-out or a change of account is seen at once;
                // no account gives nullopt.
                const std::optional<ViewerCloudAccount> account = transport.account();
                return account ? std::optional<QString>(account->id) : std::nullopt;
            },
            reviewAccountStreamOf(&transport, &SupabaseViewerCloudTransport::accountChanged),
            std::make_unique<ViewerReviewRpcTransport>(transport));
        notifications = std::make_unique<ReviewNotificationService>(
            [&transport]() -> std::optional<QString> {
                const std::optional<ViewerCloudAccount> account = transport.account();
                return account ? std::optional<QString>(account->id) : std::nullopt;
            },
            reviewAccountStreamOf(&transport, &SupabaseViewerCloudTransport::accountChanged),
            std::make_unique<ViewerReviewRpcTransport>(transport));
    }

    // A procedure sent as it is, past the service's checks.
    Json raw(const char *name, const Json &parameters)
    {
        // The transport's own check of procedure names still applies. A refusal leaves as a
        // ReviewException, so a plain call also claims success.
        return await(rpc->reviewRpc(QString::fromLatin1(name), parameters));
    }
};

// A's project "hisa" at one published revision, shared with a team in which B holds a grant.
struct ReviewMachine
{
    // Comes before the parties, whose constructors create their accounts on it, and outlives them
    // when the machine is torn down.
    CloudTestServer server;
    Party owner{ server, QStringLiteral("ana@example.com") };
    Party member{ server, QStringLiteral("bor@example.com") };
    Party outsider{ server, QStringLiteral("cene@example.com") };
    QString teamId;

    // The parties are complete by now, so their ids can be used. The project is seeded before it
    // is shared, and the outsider is signed in but gets no grant.
    ReviewMachine()
    {
        seedRevision(server, owner.id, kProject, QStringLiteral("Hiša"), 'a');
        teamId = shareWithTeamMember(server, owner.id, member.id, kProject);
    }

    ReviewScope ownerScope() const { return ReviewScope(owner.id, kProject, kRevision); }
    // The first id is the project's owner here too, not the member; what sets this scope apart is
    // the team through which the project was shared.
    ReviewScope memberScope() const { return ReviewScope(owner.id, kProject, kRevision, teamId); }

    // Left out of the constructor, so that a test can first look at a review that is not
    // registered.
    void registerPhoto() { await(owner.reviews->registerReviewContext(ownerScope(), { photo() })); }

    // The stored version and status of a row, read past every rule.
    std::string stored(const char *table, const QString &id) const
    {
        // Version and status come back as one text, for example "2 active" after one update, so a
        // single comparison checks both. The table name is joined in because SQL cannot bind
        // identifiers, while the id is bound. A missing row gives an empty string, which matches
        // no expected value.
        const SqlRows rows = server.sql(std::string("SELECT version::text || ' ' || status FROM "
                                                    "public.")
                + table + " WHERE id = $1::uuid",
            { id.toStdString() });
        return rows.empty() ? std::string() : *rows.at(0).at(0);
    }

    // Counts what arrived at the server, so zero means that a call was stopped before it was sent.
    int logged(const char *name) const
    {
        int count = 0;
        for (const TestJson &entry : server.hook("GET", QStringLiteral("log"))) {
            count += entry["family"] == "rpc" && entry["name"] == name ? 1 : 0;
        }
        return count;
    }
};

// The parameters shared by calls on an existing row. The key of the id depends on the procedure,
// p_comment_id or p_request_id; a caller adds the action, body or resolution where the procedure
// takes one.
Json rowCall(const ReviewScope &scope, const char *idKey, const QString &id, qint64 version)
{
    Json parameters = scope.toRpcParameters();
    parameters[idKey] = id.toStdString();
    parameters["p_expected_version"] = version;
    return parameters;
}

// The steps build on each other through row versions. Refused calls must leave every row at
// version 1, or the owner's resolve and the two competing updates further down would fail for the
// wrong reason.
TEST(ReviewEndToEnd, OwnerAndMemberReviewAndOnlyAuthorsChangeTheirRows)
{
    ReviewMachine machine;
    const ReviewScope owner = machine.ownerScope();
    const ReviewScope member = machine.memberScope();

    // Not registered yet: the member reads an empty review that says so.
    const ReviewSnapshot before = await(machine.member.reviews->loadReview(member, std::nullopt));
    EXPECT_FALSE(before.contextRegistered());
    EXPECT_TRUE(before.contexts().isEmpty());

    machine.registerPhoto();
    const ReviewSnapshot loaded = await(machine.member.reviews->loadReview(member, std::nullopt));
    EXPECT_TRUE(loaded.contextRegistered());
    // The grant lets the member review but not resolve; the raw resolve further down checks that
    // the server holds to the same rule.
    EXPECT_FALSE(loaded.canResolve());
    ASSERT_EQ(loaded.contexts().size(), 1);
    EXPECT_TRUE(loaded.contexts().first().matches(photo()));

    // The member's comment and line; the body stays text, a repeated add answers version 1.
    const QString body = QStringLiteral("x'); drop table t;--");
    // The answer is a whole snapshot. The review was empty until now, so first() is the new
    // comment, and it is copied out because the snapshot is a temporary.
    const ReviewComment comment = await(machine.member.reviews->addComment(member, body, photo(),
                                            kComment, QStringLiteral("layer-a")))
                                      .comments()
                                      .first();
    EXPECT_EQ(comment.body(), body);
    EXPECT_EQ(comment.authorName(), u"bor");
    const ReviewSnapshot repeated = await(machine.member.reviews->addComment(
        member, body, photo(), kComment, QStringLiteral("layer-a")));
    EXPECT_EQ(repeated.comments().first().version(), 1);
    // An equal creation time shows that the repeat was answered from the stored row and did not
    // write a new one, which makes it possible to retry an add whose answer was lost.
    EXPECT_EQ(repeated.comments().first().createdAt(), comment.createdAt());
    const MissingMeasurementRequest request =
        await(machine.member.reviews->addMissingMeasurement(member, photo(), line(), kRequest, {}))
            .requests()
            .first();

    // The owner's own rows.
    const ReviewComment ownersComment =
        await(machine.owner.reviews->addComment(owner, QStringLiteral("Lastnik"), photo(),
                  kOwnersComment, QStringLiteral("layer-a")))
            .comments()
            .first();
    // The member's request exists already, yet first() is taken for the owner's row. The refusal
    // of updateMissingGeometry below depends on that, since the member may move their own open
    // request.
    const MissingMeasurementRequest ownersRequest =
        await(machine.owner.reviews->addMissingMeasurement(
                  owner, photo(), line(0.1), kOwnersRequest, QStringLiteral("Višina")))
            .requests()
            .first();

    // The member's calls past the client on the owner's rows are refused and change nothing.
    struct Raw
    {
        const char *what;
        const char *name;
        Json parameters;
    };
    // Version 1 is the right one for each row in these calls, so a refusal is about rights and
    // cannot be a version conflict.
    Json update = rowCall(member, "p_comment_id", kOwnersComment, 1);
    update["p_body"] = "Spremenjeno";
    // An explicit JSON null, so the key is still sent among the parameters.
    update["p_presentation"] = nullptr;
    // Withdrawing and resolving a request go through one procedure, and p_action tells them apart.
    Json withdrawRequest = rowCall(member, "p_request_id", kOwnersRequest, 1);
    withdrawRequest["p_action"] = "withdraw";
    withdrawRequest["p_resolution"] = "";
    // Aimed at the member's own request: having written a row is not enough to resolve it.
    Json resolve = rowCall(member, "p_request_id", kRequest, 1);
    resolve["p_action"] = "resolve";
    resolve["p_resolution"] = "Urejeno";
    const std::vector<Raw> raws{
        { "update the owner's comment", "korvane_review_update_comment", update },
        { "withdraw the owner's comment", "korvane_review_withdraw_comment",
            rowCall(member, "p_comment_id", kOwnersComment, 1) },
        { "withdraw the owner's request", "korvane_review_transition_missing", withdrawRequest },
        { "resolve as a member", "korvane_review_transition_missing", resolve },
    };
    for (const Raw &raw : raws) {
        EXPECT_EQ(
            failureOf(machine.member.rpc->reviewRpc(QString::fromLatin1(raw.name), raw.parameters)),
            R::permissionDenied)
            << raw.what;
    }
    // The same rule through the service, with the owner's row at its current version.
    EXPECT_EQ(
        failureOf(machine.member.reviews->updateMissingGeometry(member, ownersRequest, line(0.2))),
        R::permissionDenied);
    // Read straight from the tables, because a refused call could still have raised a version.
    EXPECT_EQ(machine.stored("korvane_review_comments", kOwnersComment), "1 active");
    EXPECT_EQ(machine.stored("korvane_review_requests", kOwnersRequest), "1 open");
    EXPECT_EQ(machine.stored("korvane_review_requests", kRequest), "1 open");

    // The owner resolves the member's request, which can then no longer be moved; the member
    // sees it resolved.
    Json ownerResolve = rowCall(owner, "p_request_id", kRequest, 1);
    ownerResolve["p_action"] = "resolve";
    ownerResolve["p_resolution"] = "Urejeno";
    // Version 1 still fits, as none of the refused calls touched the request.
    machine.owner.raw("korvane_review_transition_missing", ownerResolve);
    // Narrowed to one photo; both requests lie on it, so both are expected.
    const ReviewSnapshot seen =
        await(machine.member.reviews->loadReview(member, QStringLiteral("cap-1")));
    ASSERT_EQ(seen.requests().size(), 2);
    // Searched by id, so the test does not depend on the order in which a load lists the requests.
    const auto resolved = std::find_if(seen.requests().begin(), seen.requests().end(),
        [](const MissingMeasurementRequest &row) { return row.id() == kRequest; });
    EXPECT_EQ(resolved->status(), ReviewRequestStatus::resolved);
    EXPECT_EQ(resolved->resolution(), u"Urejeno");
    // This copy comes from the load just made, so its version is current and the refusal is due to
    // the resolved status.
    EXPECT_EQ(
        failureOf(machine.member.reviews->updateMissingGeometry(member, *resolved, line(0.2))),
        R::permissionDenied);
    // The copy held since before the resolve gets the same answer: a closed request is reported as
    // denied, not as a conflict.
    EXPECT_EQ(failureOf(machine.member.reviews->updateMissingGeometry(member, request, line(0.2))),
        R::permissionDenied);
    // One comment from each party; the repeated add has not made a third.
    EXPECT_EQ(seen.comments().size(), 2);

    // Two updates of one version: one wins, the version rises once; the loser and a stale
    // version are conflicts.
    const QFuture<ReviewSnapshot> first = machine.member.reviews->updateComment(
        member, comment, QStringLiteral("Prva"), std::nullopt);
    const QFuture<ReviewSnapshot> second = machine.member.reviews->updateComment(
        member, comment, QStringLiteral("Druga"), std::nullopt);
    const std::optional<ReviewFailure> firstFailure = failureOf(first);
    const std::optional<ReviewFailure> secondFailure = failureOf(second);
    // Two optionals of which one is filled and the other empty: exactly one update failed.
    EXPECT_NE(firstFailure.has_value(), secondFailure.has_value());
    EXPECT_EQ(firstFailure.value_or(*secondFailure), R::conflict);
    EXPECT_EQ(machine.stored("korvane_review_comments", kComment), "2 active");
    // This copy still says version 1 while the row is at 2, so even its author is refused.
    EXPECT_EQ(failureOf(machine.member.reviews->withdrawComment(member, comment)), R::conflict);

    // A withdrawal, and the same withdrawal again answers the stored row.
    const ReviewComment current = (firstFailure ? second : first).result().comments().first();
    const ReviewComment withdrawn =
        await(machine.member.reviews->withdrawComment(member, current)).comments().first();
    EXPECT_EQ(withdrawn.status(), ReviewCommentStatus::withdrawn);
    // Sends version 2 again although the withdrawal has raised the row to 3. Instead of a
    // conflict, the stored row comes back unchanged.
    const Json again = machine.member.raw("korvane_review_withdraw_comment",
        rowCall(member, "p_comment_id", kComment, current.version()));
    EXPECT_EQ(ReviewSnapshot::fromJson(again).comments().first().toJson(), withdrawn.toJson());
    // Added as 1, updated to 2, withdrawn as 3; the repeated withdrawal has not raised it further.
    EXPECT_EQ(machine.stored("korvane_review_comments", kComment), "3 withdrawn");
    // Withdrawing keeps the row, so the member's and the owner's comments are both still in the
    // table.
    EXPECT_EQ(
        machine.server.sql("SELECT count(*)::text FROM public.korvane_review_comments").at(0).at(0),
        "2");
}

TEST(ReviewEndToEnd, OutsidersAndEndedAccessReadNothingAndOnlyReviewCallsAreSent)
{
    ReviewMachine machine;
    machine.registerPhoto();
    const ReviewScope member = machine.memberScope();
    // Written while the grant still holds, so there is something to read when access is refused
    // later.
    await(machine.member.reviews->addComment(
        member, QStringLiteral("Pred koncem"), photo(), kComment, QStringLiteral("layer-a")));

    // The outsider sends the member's full scope, team id included: knowing the scope gives no
    // access.
    EXPECT_EQ(
        failureOf(machine.outsider.reviews->loadReview(member, std::nullopt)), R::permissionDenied);
    // No row has this id in this test, so the refusal cannot come from a duplicate.
    EXPECT_EQ(failureOf(machine.outsider.reviews->addComment(member, QStringLiteral("Tujec"),
                  photo(), kOwnersComment, QStringLiteral("layer-a"))),
        R::permissionDenied);

    // Moves the end of every grant into the past. The member stays signed in and the comment stays
    // in place, so the refusals that follow are due to the ended grant alone.
    machine.server.sql(
        "UPDATE public.korvane_team_grants SET expires_at = now() - interval '1 second'");
    EXPECT_EQ(
        failureOf(machine.member.reviews->loadReview(member, std::nullopt)), R::permissionDenied);
    EXPECT_EQ(failureOf(machine.member.reviews->addMissingMeasurement(
                  member, photo(), line(), kRequest, {})),
        R::permissionDenied);
    // The member's refused request must not have left a row behind.
    EXPECT_EQ(
        machine.server.sql("SELECT count(*)::text FROM public.korvane_review_requests").at(0).at(0),
        "0");

    // A parameter the procedure does not have finds no procedure.
    Json extra = machine.ownerScope().toRpcParameters();
    extra["p_capture_id"] = nullptr;
    // The name that does not belong. The rest of the parameters make up an ordinary load.
    extra["p_extra"] = 1;
    // Uses the owner's own token and a plain HTTP request. The owner may read the review, so the
    // 404 is about the parameter and not about rights.
    const QByteArray bearer = QByteArray::fromStdString(
        machine.server.signIn(machine.owner.email, kPassword)["access_token"].get<std::string>());
    EXPECT_EQ(machine.server
                  .send("POST", QStringLiteral("/rest/v1/rpc/korvane_review_load"),
                      QByteArray::fromStdString(extra.dump()), bearer,
                      { { "content-type", "application/json" } })
                  .status,
        404);

    // Names outside the review procedures never leave the client.
    EXPECT_EQ(
        failureOf(machine.owner.rpc->reviewRpc(QStringLiteral("viewer_team_list"), Json::object())),
        R::invalidInput);
    // The failure alone could also have come from the server; the empty log shows that nothing was
    // sent.
    EXPECT_EQ(machine.logged("viewer_team_list"), 0);
    // The counterpart to the zero above: the log does record procedure calls, so a missing entry
    // means something.
    EXPECT_GT(machine.logged("korvane_review_load"), 0);
}

// A member's new rows notify the owner while the owner's switch for their kind is on; the
// owner's own rows notify nobody, and a switch turned off deletes nothing.
TEST(ReviewEndToEnd, TheOwnerIsNotifiedOfOthersNewRowsAsTheSwitchesSay)
{
    ReviewMachine machine;
    machine.registerPhoto();
    const ReviewScope member = machine.memberScope();
    await(machine.member.reviews->addComment(
        member, QStringLiteral("Manjka okno"), photo(), kComment, QStringLiteral("layer-a")));
    await(machine.owner.reviews->addComment(machine.ownerScope(), QStringLiteral("Lastnik"),
        photo(), kOwnersComment, QStringLiteral("layer-a")));

    // Two comments have been added by now, but the owner's own one must not show up here.
    QList<ReviewNotification> inbox = await(machine.owner.notifications->listNotifications());
    ASSERT_EQ(inbox.size(), 1);
    EXPECT_EQ(inbox[0].kind, ReviewNotificationKind::comment);
    EXPECT_EQ(inbox[0].actorName, u"bor");
    EXPECT_EQ(inbox[0].projectId, kProject);
    EXPECT_EQ(inbox[0].captureId, u"cap-1");
    EXPECT_TRUE(inbox[0].isUnread());
    // The owner's comment on the shared review does not notify the member either.
    EXPECT_TRUE(await(machine.member.notifications->listNotifications()).isEmpty());

    // Another account's acknowledgement touches nothing; the owner's marks it read.
    await(machine.member.notifications->acknowledgeNotifications({ inbox[0].id }));
    EXPECT_TRUE(await(machine.owner.notifications->listNotifications())[0].isUnread());
    await(machine.owner.notifications->acknowledgeNotifications({ inbox[0].id }));
    EXPECT_FALSE(await(machine.owner.notifications->listNotifications())[0].isUnread());
    // One id in two spellings. As plain text they differ, but the call is refused all the same.
    Json repeated = Json::array({ inbox[0].id.toStdString(), inbox[0].id.toUpper().toStdString() });
    EXPECT_THROW(machine.owner.raw("korvane_review_notifications_ack", { { "p_ids", repeated } }),
        ReviewException);

    // Nothing has been saved yet, so the answer has to equal the default-constructed preferences.
    EXPECT_EQ(await(machine.owner.notifications->getNotificationPreferences()),
        ReviewNotificationPreferences());
    // With these switches a new comment leaves no notification while a missing measurement still
    // does; the setter answers with the preferences now in force.
    const ReviewNotificationPreferences commentsOff{ true, false, true, false };
    EXPECT_EQ(
        await(machine.owner.notifications->setNotificationPreferences(commentsOff)), commentsOff);
    await(machine.member.reviews->addComment(member, QStringLiteral("Še en"), photo(),
        QStringLiteral("00000000-0000-4000-8000-0000000000c3"), QStringLiteral("layer-a")));
    await(machine.member.reviews->addMissingMeasurement(member, photo(), line(), kRequest, {}));
    inbox = await(machine.owner.notifications->listNotifications());
    // Three rows of the member have been added, but the comment written after the switch went off
    // is missing. The newest comes first, and the comment acknowledged earlier is still listed.
    ASSERT_EQ(inbox.size(), 2);
    EXPECT_EQ(inbox[0].kind, ReviewNotificationKind::missingMeasurement);
    EXPECT_EQ(inbox[1].kind, ReviewNotificationKind::comment);
}

#ifdef KORVANE_REVIEW_CONTROLLER_END_TO_END
// The package of revision "a" with the one photo the review pins.
std::shared_ptr<ViewerProjectPackage> reviewedPackage()
{
    // The capture's id, layer id and hash have to equal those in photo(), because the tests pin a
    // review to exactly that context.
    ViewerCapture capture;
    capture.capture.id = QStringLiteral("cap-1");
    capture.capture.projectId = kProject;
    capture.capture.document =
        MeasurementDocument::createEmpty(capture.capture.id, Instant::fromMilliseconds(0));
    capture.capture.document.layers.front().id = QStringLiteral("layer-a");
    // Has to follow the renaming of the layer above, or the document would name an active layer it
    // does not contain.
    capture.capture.document.activeLayerId = QStringLiteral("layer-a");
    capture.sha256 = kPhoto;
    auto package = std::make_shared<ViewerProjectPackage>();
    package->project.id = kProject;
    package->sha256 = kRevision;
    package->captures = { capture };
    return package;
}

// The owner's controller registers the photo, loads it and adds a line; the member's, over
// the team's scope, sees the line at its next poll.
TEST(ReviewEndToEnd, ControllersOfOwnerAndMemberShareTheReview)
{
    ReviewMachine machine;
    const std::shared_ptr<ViewerProjectPackage> package = reviewedPackage();
    // The gateway is a plain pointer to a service the party owns. The machine is declared before
    // the controllers and so outlives them.
    const auto bindingOf = [&](Party &party, const ReviewScope &scope) {
        ViewerReviewBinding binding;
        binding.gateway = party.reviews.get();
        binding.scope = scope;
        binding.accountId = party.id;
        binding.package = package;
        binding.capture = package->captures.first();
        return binding;
    };
    const ViewerReviewBinding ownerBinding = bindingOf(machine.owner, machine.ownerScope());
    const ViewerReviewBinding memberBinding = bindingOf(machine.member, machine.memberScope());
    // Time does not pass by itself here: a poll runs when the test fires it. Declared before the
    // controllers that use them, so they are destroyed after them.
    ManualInboxTimers ownerTimers;
    ManualInboxTimers memberTimers;
    ViewerReviewController owner(
        [&] { return std::optional(ownerBinding); }, [] { return true; }, ownerTimers.start());
    ViewerReviewController member(
        [&] { return std::optional(memberBinding); }, [] { return true; }, memberTimers.start());
    // A controller counts as settled when no load and no write is under way.
    const auto idle = [](const ViewerReviewController &controller) {
        return !controller.isLoading() && !controller.isWriting();
    };

    // The member has to come before the owner. Once the owner's controller has registered the
    // photo, the message checked below would no longer appear.
    member.activate();
    ASSERT_TRUE(runUntil([&] { return idle(member); }));
    // Tells the member that the photo is not ready for review yet and that the owner should open
    // the project.
    EXPECT_EQ(member.message(),
        QStringLiteral("Pregled fotografije še ni pripravljen. Lastnik naj odpre projekt."));

    owner.activate(); // unregistered: the owner registers and loads again
    ASSERT_TRUE(runUntil([&] { return idle(owner); }));
    ASSERT_TRUE(owner.snapshot().has_value()) << owner.message().value_or(QString()).toStdString();
    // One registration in all: the owner's second load does not repeat it, and the member's
    // controller has not tried one.
    EXPECT_EQ(machine.logged("korvane_review_register_context"), 1);
    QFuture<bool> added = owner.addLine(*owner.freeze(), line());
    ASSERT_TRUE(await(added));
    ASSERT_EQ(owner.snapshot()->requests().size(), 1);
    EXPECT_EQ(owner.snapshot()->requests().first().authorName(), u"ana");

    // Exactly one poll must be waiting; more would mean that the controller starts timers without
    // ending the old ones.
    const QList<ManualInboxTimers::Started *> polls =
        memberTimers.active(ViewerReviewController::foregroundPoll);
    ASSERT_EQ(polls.size(), 1);
    memberTimers.fire(polls.first());
    // Being idle is not enough, since that may still be true before the fired poll has begun its
    // load. The member had no snapshot until now, so its arrival marks the end.
    ASSERT_TRUE(runUntil([&] { return idle(member) && member.snapshot().has_value(); }));
    ASSERT_EQ(member.snapshot()->requests().size(), 1);
    EXPECT_EQ(
        member.snapshot()->requests().first().id(), owner.snapshot()->requests().first().id());
    // The member's snapshot stays in the team's scope, although the line was added in the owner's,
    // which has no team.
    EXPECT_EQ(member.snapshot()->scope().teamId(), machine.teamId);
}
#endif

} // namespace korvane::review_end_to_end_test
