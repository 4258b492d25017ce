/*
 * Runs the notification store over an in-memory key-value store and checks which shared projects
 * it reports as new, updated or read. Tests build projects from JSON rows, pass them to observe or
 * acknowledge through StoreMachine, then look at the returned marks or at the JSON saved under the
 * account's key. A change is simulated by altering the backup id or the archived photos of a copy,
 * which alters its fingerprint but not its key. Steps within a test build on each other: what one
 * call reports depends on what earlier calls saw and acknowledged.
 */
#include "../cloud/cloud_await.h"
#include "base/sha256.h"
#include "cloud/viewer_secure_key_value_store.h"
#include "team_record_rows.h"
#include "teams/notifications/viewer_team_notification_store.h"

#include <gtest/gtest.h>

namespace korvane::viewer_team_notification_store_test {

using namespace korvane::testing;

const QString kAccount = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");

// Values in memory; writes fail while `failWrites` is set.
class MemoryStore : public ViewerSecureKeyValueStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        // Logged before the lookup, so a miss counts as a read too; the load-once check relies on
        // this because its map stays empty.
        reads.append(key);
        return values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
    }
    void write(const QString &key, const QString &value) override
    {
        // Throws before the counter and the map are touched, so a failed write leaves no trace in
        // either.
        if (failWrites) {
            throw std::runtime_error("disk full");
        }
        ++writes;
        values.insert(key, value);
    }
    void remove(const QString &key) override { values.remove(key); }

    QHash<QString, QString> values;
    QStringList reads;
    int writes = 0;
    bool failWrites = false;
};

// Each call starts from the same sample row, so two results differ only in project id, matching
// backup row and, if given, team.
ViewerTeamSharedProject shared(const char *projectId, const char *teamId = nullptr)
{
    Json row = sharedProjectRow();
    row["project_id"] = projectId;
    row["backup"] = teamBackupRow(QString::fromLatin1(projectId));
    if (teamId) {
        row["team_id"] = teamId;
    }
    return ViewerTeamSharedProject::fromJson(row);
}

QString pathOf(const ViewerTeamSharedProject &project)
{
    return project.project.projectKey();
}

struct StoreMachine
{
    // Non-owning: the store holds the object through the unique_ptr below. It must be declared
    // before `store`, whose initializer uses it.
    MemoryStore *values = new MemoryStore;
    std::unique_ptr<ViewerTeamNotificationStore> store =
        std::make_unique<ViewerTeamNotificationStore>(std::unique_ptr<MemoryStore>(values));

    ViewerTeamProjectNotifications observe(const QList<ViewerTeamSharedProject> &projects)
    {
        return await(store->observe(kAccount, projects));
    }
    ViewerTeamProjectNotifications acknowledge(const QList<ViewerTeamSharedProject> &projects)
    {
        return await(store->acknowledge(kAccount, projects));
    }
    Json document() const
    {
        // Parses the saved text itself, not the store's view in memory. Call it only after a write
        // has succeeded, since a missing key leaves nothing to parse.
        return parseJson(
            values->values.value(ViewerTeamNotificationStore::accountKey(kAccount)).toUtf8());
    }
    // A new store over the same values, as after a restart.
    void restart()
    {
        // The map is copied first because assigning `store` destroys the old store and its
        // MemoryStore. `values` is repointed before the move empties `kept`. The read log, write
        // count and `failWrites` start afresh.
        auto kept = std::make_unique<MemoryStore>();
        kept->values = values->values;
        values = kept.get();
        store = std::make_unique<ViewerTeamNotificationStore>(std::move(kept));
    }
};

TEST(ViewerTeamNotificationStore, NewUntilAcknowledgedThenUpdatedOnChange)
{
    StoreMachine machine;
    const ViewerTeamSharedProject hisa = shared("hisa");
    const ViewerTeamSharedProject vikend = shared("vikend");

    const ViewerTeamProjectNotifications first = machine.observe({ hisa, vikend });
    EXPECT_EQ(first.newProjects, (QSet<QString>{ pathOf(hisa), pathOf(vikend) }));
    EXPECT_TRUE(first.updatedProjects.isEmpty());
    const Json entries = machine.document()["entries"];
    ASSERT_EQ(entries.size(), 2u);
    // Observing alone creates the entry, but `read` stays null until the project is acknowledged.
    EXPECT_TRUE(entries.begin()->at("read").is_null());
    EXPECT_EQ(machine.document()["version"], 1);

    machine.acknowledge({ hisa });
    machine.restart(); // the marks survive
    const ViewerTeamProjectNotifications afterAck = machine.observe({ hisa, vikend });
    EXPECT_EQ(afterAck.newProjects, (QSet<QString>{ pathOf(vikend) }));
    EXPECT_FALSE(afterAck.isUnread(hisa));

    // Only the backup id differs, so the project keeps its key and, having been acknowledged,
    // counts as updated rather than new.
    ViewerTeamSharedProject newRevision = hisa;
    newRevision.backup.id = QStringLiteral("1b4e28ba-2fa1-41d2-883f-000000000008");
    EXPECT_EQ(
        machine.observe({ newRevision, vikend }).updatedProjects, (QSet<QString>{ pathOf(hisa) }));

    ViewerTeamSharedProject archived = hisa;
    archived.archivedPhotoIds = { QStringLiteral("foto-2"), QStringLiteral("foto-1") };
    EXPECT_TRUE(machine.observe({ archived, vikend }).isUnread(archived));
    EXPECT_FALSE(machine.observe({ hisa, vikend }).isUnread(hisa)); // restored as acknowledged

    // A project acknowledged in a state not yet observed keeps its mark.
    EXPECT_TRUE(machine.acknowledge({ newRevision }).isUnread(newRevision));
    // The last observe before that acknowledge saw hisa in its old state, so the new fingerprint
    // was never marked as read and still shows as a change.
    EXPECT_TRUE(machine.observe({ newRevision, vikend }).isUnread(newRevision));

    const ViewerTeamProjectNotifications three =
        machine.observe({ newRevision, vikend, shared("garaza") });
    // One updated project (hisa) plus two new ones (vikend and garaza): count() covers both kinds.
    EXPECT_EQ(three.count(), 3);

    // Projects missing from the observed list lose their entries, so hisa comes back as new
    // although it was acknowledged earlier.
    EXPECT_EQ(machine.observe({}).count(), 0);
    EXPECT_TRUE(machine.document()["entries"].empty());
    EXPECT_TRUE(machine.observe({ hisa }).newProjects.contains(pathOf(hisa)));
}

TEST(ViewerTeamNotificationStore, OneProjectThroughTwoTeamsCountsOnce)
{
    StoreMachine machine;
    // The two rows differ only in team id, and the entry is keyed without the team, so they share
    // one mark.
    const ViewerTeamProjectNotifications news =
        machine.observe({ shared("hisa"), shared("hisa", "7c9e6679-7425-40de-944b-e07fc1f90ae7") });
    EXPECT_EQ(news.count(), 1);
    EXPECT_EQ(machine.document()["entries"].size(), 1u);
}

TEST(ViewerTeamNotificationStore, ReadsStoredDocumentsLeniently)
{
    const ViewerTeamSharedProject hisa = shared("hisa");
    const std::string key = ViewerTeamNotificationStore::projectKey(hisa).toStdString();
    const std::string seen = ViewerTeamNotificationStore::fingerprint(hisa).toStdString();
    // The entry of a project already read: the last seen and the acknowledged fingerprint are
    // equal.
    const Json seenEntry{ { "revision", seen }, { "read", seen }, { "new", false } };
    Json tooMany = Json::object();
    for (int index = 0; index < 10001; ++index) {
        // Hashes of 0 to 10000 serve as filler keys. Hisa's own read entry is added after them, so
        // an unread answer means the oversized document was not used.
        tooMany[sha256Hex(QByteArray::number(index)).toStdString()] = seenEntry;
    }
    tooMany[key] = seenEntry;
    // Only the first document is accepted. The others must neither throw nor hide news: hisa is
    // reported as unread, as if nothing had been stored.
    const std::vector<std::tuple<const char *, std::string, bool>> documents{
        { "seen", writeJson(Json{ { "version", 1 }, { "entries", { { key, seenEntry } } } }),
            false },
        { "version 2", writeJson(Json{ { "version", 2 }, { "entries", { { key, seenEntry } } } }),
            true },
        { "10,001 entries", writeJson(Json{ { "version", 1 }, { "entries", tooMany } }), true },
        { "new as text",
            writeJson(Json{ { "version", 1 },
                { "entries",
                    { { key, { { "revision", seen }, { "read", seen }, { "new", "true" } } } } } }),
            true },
        { "not JSON", "{\"version\":1,", true },
    };
    for (const auto &[what, document, unread] : documents) {
        SCOPED_TRACE(what);
        StoreMachine machine;
        // Placed straight into the map before the first observe, because the store loads its
        // document only once.
        machine.values->values.insert(
            ViewerTeamNotificationStore::accountKey(kAccount), QString::fromStdString(document));
        EXPECT_EQ(machine.observe({ hisa }).isUnread(hisa), unread);
    }
}

TEST(ViewerTeamNotificationStore, AnswersWhenWritesFailAndLoadsOnce)
{
    StoreMachine machine;
    machine.values->failWrites = true;
    const ViewerTeamSharedProject hisa = shared("hisa");
    EXPECT_TRUE(machine.observe({ hisa }).isUnread(hisa));
    // The acknowledgement takes effect although it cannot be saved.
    EXPECT_FALSE(machine.acknowledge({ hisa }).isUnread(hisa));
    EXPECT_FALSE(machine.observe({ hisa }).isUnread(hisa)); // kept in memory
    // Three calls, one read: even a missing document is not looked up again.
    EXPECT_EQ(machine.values->reads.size(), 1);
    EXPECT_EQ(machine.values->writes, 0);

    // Pins the key format; with another prefix or hash, marks saved earlier would no longer be
    // found.
    EXPECT_EQ(ViewerTeamNotificationStore::accountKey(kAccount),
        QStringLiteral("viewer.team-notifications.v1.") + sha256Hex(kAccount.toUtf8()));
    ViewerTeamSharedProject archived = hisa;
    archived.archivedPhotoIds = { QStringLiteral("b"), QStringLiteral("a") };
    // The ids go in as b, a and are hashed as a,b, so their order alone never makes a project look
    // updated.
    EXPECT_EQ(ViewerTeamNotificationStore::fingerprint(archived),
        sha256Hex((kTeamRevisionId + u'|' + kTeamSha + QStringLiteral("|a,b")).toUtf8()));
}

} // namespace korvane::viewer_team_notification_store_test
