/*
 * Sets up real accounts on the test server, each with its own folder, cloud service and team
 * service. TeamMachine builds on this: its owner signs in, publishes "hisa" and creates a team,
 * all while its members are initialised, so a test starts with a project ready to share. Further
 * people are added on request and join by accepting an invitation.
 */
#pragma once

#include "../cloud/cloud_await.h"
#include "../cloud/cloud_client_machine.h"
#include "cloud/supabase_viewer_cloud_transport.h"
#include "team_owner_fixture.h"
#include "teams/supabase_viewer_team_service.h"
#include "teams/supabase_viewer_team_transport.h"

#include <QTemporaryDir>

#include <memory>

namespace korvane::testing {

inline const QString kOwnerEmail = QStringLiteral("lastnik@example.com");
inline const QString kHisa = QStringLiteral("hisa");

// One person at a machine of their own, signed in to the shared test server.
struct Person
{
    // email is declared before id, so the account is created with the address already moved into
    // the member.
    Person(const CloudTestServer &server, const CloudBuildSettings &settings, QString address)
        : email(std::move(address))
        , id(server.createUser(email, kPassword))
    {
        ViewerCloudEnvironment environment;
        environment.paths = AppPaths(PathPolicy::portable(), home.path());
        environment.tls = server.sslConfiguration();
        // Cache and paths lie in the person's own temporary folder, so two people in one test
        // share no local state.
        environment.cacheRoot = home.filePath(QStringLiteral("cache"));
        service = ViewerCloudConfiguration::initializeIfConfigured(settings, environment);
        // The transport holds on to the service, so teams is declared after service and is
        // destroyed before it.
        teams = std::make_unique<SupabaseViewerTeamService>(
            std::make_unique<SupabaseViewerTeamTransport>(*service));
        await(service->signIn(email, kPassword));
    }

    QTemporaryDir home;
    QString email;
    QString id;
    std::unique_ptr<ViewerCloudService> service;
    std::unique_ptr<SupabaseViewerTeamService> teams;
};

// The owner of "hisa" with a team, and whoever the test adds.
struct TeamMachine : ClientMachine
{
    // Initialisers run in declaration order and each builds on earlier ones: the token needs the
    // account, the revision needs the token, and the team needs the signed-in owner. Do not
    // reorder them.
    Person owner{ server, settings(), kOwnerEmail };
    QByteArray ownerBearer = QByteArray::fromStdString(
        server.signIn(kOwnerEmail, kPassword)["access_token"].get<std::string>());
    QString revisionId = publishAsOwner(server, owner.id, ownerBearer, "paket hiše", kHisa);
    ViewerTeam team = await(owner.teams->createTeam(QStringLiteral("  Ekipa Sever ")));

    std::unique_ptr<Person> person(const QString &email)
    {
        return std::make_unique<Person>(server, settings(), email);
    }

    ViewerTeamProjectRef hisa(std::optional<Instant> expiresAt = std::nullopt) const
    {
        return { .ownerId = owner.id, .projectId = kHisa, .expiresAt = expiresAt };
    }

    // Invites `member` to "hisa" and lets them accept; gives the accepted invitation.
    ViewerTeamInvitation join(Person &member, const QString &email)
    {
        // The owner's service invites and the member's accepts. The returned value was read before
        // the acceptance, so it does not reflect that step.
        const ViewerTeamInvitation invitation =
            await(owner.teams->invite(email, { hisa() }, team.id));
        await(member.teams->accept(invitation.id));
        return invitation;
    }

    void publishStructure()
    {
        // Project id and version stand both in the columns and in the JSON, so change them
        // together.
        const TestJson snapshot = { { "version", 1 }, { "projectId", "hisa" },
            { "projectName", "Hiša" }, { "updatedAt", "2026-03-01T10:00:00Z" },
            { "floors", TestJson::array({ TestJson{ { "id", "f1" }, { "name", "Pritličje" } } }) },
            { "rooms", TestJson::array() } };
        server.sql("INSERT INTO public.korvane_structure_snapshots (user_id, project_id, version, "
                   "snapshot) VALUES ($1::uuid, 'hisa', 1, $2::jsonb)",
            { owner.id.toStdString(), snapshot.dump() });
    }
};

} // namespace korvane::testing
