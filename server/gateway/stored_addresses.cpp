#include "gateway/stored_addresses.h"

#include "gateway/email_address.h"
#include "gateway/migrations.h"
#include "gateway/pg_connection.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace korvane::server {
namespace {

std::optional<QString> mailboxOf(const PgValue &stored)
{
    return canonicalEmailAddress(QString::fromStdString(stored.value_or(std::string())));
}

// What the step did to one row, for korvane_meta.address_rewrites.
struct Outcome
{
    const char *name;
    std::optional<QString> mailbox;
    std::string holder; // the row that keeps the mailbox, where another does
    PgValue movedTo; // the text an account moved to
};

struct Rewrites
{
    PgConnection &connection;
    const char *source;
    int kept = 0;

    void rewrite(const char *update, const std::string &id, const std::string &stored,
        const QString &mailbox)
    {
        execForRow(update, id, stored, mailbox.toStdString());
        log(id, stored, { "rewritten", mailbox, {}, {} });
    }

    // A statement that gives the row its new text. One that fails stops the whole step: its
    // failure names the row and the text, and the account that holds the text where one does,
    // so that the operator finds what stops the upgrade.
    void execForRow(const char *update, const std::string &id, const std::string &stored,
        const std::string &text)
    {
        // The savepoint lets the failure's account be looked up in the failed transaction.
        connection.exec("SAVEPOINT stored_address_row");
        try {
            connection.exec(update, { id, text });
            connection.exec("RELEASE SAVEPOINT stored_address_row");
        } catch (const PgFailure &failure) {
            connection.exec("ROLLBACK TO SAVEPOINT stored_address_row");
            std::string holder;
            if (failure.error().sqlstate == "23505" && std::string(source) == "auth.users") {
                holder = connection
                             .exec("SELECT ' (held by account ' || id::text || ')' "
                                   "FROM auth.users WHERE lower(email) = lower($1)",
                                 { text })
                             .scalar()
                             .value_or(std::string());
            }
            throw MigrationFailure(std::string("the addresses' step cannot give ") + source
                + " row " + id + " (\"" + stored + "\") the text \"" + text + '"' + holder + ": "
                + failure.what());
        }
    }

    void keep(const std::string &id, const std::string &stored,
        const std::optional<QString> &mailbox, const std::string &holder)
    {
        ++kept;
        log(id, stored, { mailbox ? "kept_mailbox_held" : "kept_unmailable", mailbox, holder, {} });
    }

    // An account that gives up the mailbox's text for one naming no mailbox.
    void move(const std::string &id, const std::string &stored, const QString &mailbox,
        const std::string &movedTo, const std::string &holder)
    {
        execForRow("UPDATE auth.users SET email = $2 WHERE id = $1::uuid", id, stored, movedTo);
        ++kept;
        log(id, stored, { "moved_mailbox_held", mailbox, holder, movedTo });
    }

    // Listed once: a row an earlier run of the step left as it was is listed already.
    void log(const std::string &id, const std::string &stored, const Outcome &outcome)
    {
        connection.exec(
            "INSERT INTO korvane_meta.address_rewrites "
            "(source, row_id, stored, mailbox, outcome, holder, moved_to) "
            "SELECT $1, $2::uuid, $3, $4, $5, $6::uuid, $7 WHERE NOT EXISTS ("
            "SELECT 1 FROM korvane_meta.address_rewrites WHERE source = $1 AND row_id = $2::uuid "
            "AND stored = $3 AND outcome = $5 AND holder IS NOT DISTINCT FROM $6::uuid)",
            { source, id, stored,
                outcome.mailbox ? PgValue(outcome.mailbox->toStdString()) : PgValue(), outcome.name,
                outcome.holder.empty() ? PgValue() : PgValue(outcome.holder), outcome.movedTo });
    }
};

struct StoredAccount
{
    std::string id;
    std::string stored;
    std::string compared; // the text as the unique index compares it
};

// Pending sign-ups of an account that does not keep its mailbox are sign-ups of that mailbox,
// as a sign-up now records them: they go to the account that keeps it.
void movePendingSignUps(
    PgConnection &connection, const StoredAccount &from, const StoredAccount &holder)
{
    connection.exec("UPDATE auth.email_confirmations SET user_id = $2::uuid "
                    "WHERE user_id = $1::uuid",
        { from.id, holder.id });
}

// The text an account moves to: its text with its id after a "#", which names no mailbox (no
// domain holds a "#"). An account may hold that text already (a sign-up of an earlier version
// took any text without spaces), so a further "#" and a number follow until no account holds
// it: the move never meets the unique index, whatever rows exist.
std::string freeMovedText(PgConnection &connection, const StoredAccount &account)
{
    const std::string base = account.stored + '#' + account.id;
    std::string text = base;
    for (int number = 2;
         !connection.exec("SELECT 1 FROM auth.users WHERE lower(email) = lower($1)", { text })
              .empty();
         ++number) {
        text = base + '#' + std::to_string(number);
    }
    return text;
}

// The mailbox goes to the first of its accounts, whatever text each holds. Another account
// whose text is the mailbox gives it up for a text that names no mailbox (freeMovedText);
// any other keeps its text. Those moves come first, since the unique index holds at each
// statement.
void giveMailbox(
    Rewrites &rewrites, const QString &mailbox, const std::vector<StoredAccount> &accounts)
{
    const StoredAccount &holder = accounts.front();
    for (auto other = accounts.begin() + 1; other != accounts.end(); ++other) {
        if (other->compared == mailbox.toStdString()) {
            rewrites.move(other->id, other->stored, mailbox,
                freeMovedText(rewrites.connection, *other), holder.id);
        } else {
            rewrites.keep(other->id, other->stored, mailbox, holder.id);
        }
        movePendingSignUps(rewrites.connection, *other, holder);
    }
    if (holder.stored != mailbox.toStdString()) {
        rewrites.rewrite("UPDATE auth.users SET email = $2 WHERE id = $1::uuid", holder.id,
            holder.stored, mailbox);
    }
}

// Accounts in the order that decides which keeps a mailbox: the first confirmed, then the
// first created.
int canonicaliseAccounts(PgConnection &connection)
{
    const PgRows rows = connection.exec("SELECT id::text, email, lower(email) FROM auth.users "
                                        "ORDER BY confirmed_at NULLS LAST, created_at, id");
    Rewrites rewrites{ connection, "auth.users" };
    std::map<QString, std::vector<StoredAccount>> mailboxes;
    for (const auto &row : rows.rows) {
        const auto mailbox = mailboxOf(row[1]);
        if (!mailbox) {
            rewrites.keep(*row[0], *row[1], mailbox, {});
            continue;
        }
        mailboxes[*mailbox].push_back({ *row[0], *row[1], *row[2] });
    }
    for (const auto &[mailbox, accounts] : mailboxes) {
        giveMailbox(rewrites, mailbox, accounts);
    }
    return rewrites.kept;
}

// Every invitation names its mailbox. Of one team's pending invitations to one mailbox, only
// the newest (the team's latest choice) stays pending, whatever text each held; the others
// expire, as those a renewal replaces do, before it takes the mailbox.
void canonicaliseTeamInvitations(PgConnection &connection)
{
    const PgRows rows =
        connection.exec("SELECT id::text, team_id::text, email, status = 'pending' "
                        "FROM public.korvane_team_invitations ORDER BY created_at DESC, id");
    Rewrites rewrites{ connection, "public.korvane_team_invitations" };
    std::map<std::pair<std::string, QString>, std::string> pending;
    // Rewritten after the loop, once the older pending ones that held the text have expired.
    std::vector<std::pair<const std::vector<PgValue> *, QString>> named;
    for (const auto &row : rows.rows) {
        const std::string &id = *row[0];
        const auto mailbox = mailboxOf(row[2]);
        if (!mailbox) {
            rewrites.keep(id, *row[2], mailbox, {});
            continue;
        }
        if (row[3] == "t") {
            const auto [newest, added] = pending.emplace(std::pair(*row[1], *mailbox), id);
            if (!added) {
                connection.exec("UPDATE public.korvane_team_invitations SET email = $2, "
                                "status = 'expired', version = version + 1, updated_at = now() "
                                "WHERE id = $1::uuid",
                    { id, mailbox->toStdString() });
                rewrites.log(id, *row[2], { "expired_duplicate", mailbox, newest->second, {} });
                continue;
            }
        }
        if (*row[2] != mailbox->toStdString()) {
            named.emplace_back(&row, *mailbox);
        }
    }
    for (const auto &[row, mailbox] : named) {
        rewrites.rewrite(
            "UPDATE public.korvane_team_invitations SET email = $2 WHERE id = $1::uuid", *(*row)[0],
            *(*row)[2], mailbox);
    }
}

void canonicaliseAppInvitations(PgConnection &connection)
{
    const PgRows rows = connection.exec("SELECT id::text, recipient_email "
                                        "FROM public.korvane_viewer_app_invitations");
    for (const auto &row : rows.rows) {
        if (const auto mailbox = mailboxOf(row[1])) {
            connection.exec("UPDATE public.korvane_viewer_app_invitations "
                            "SET recipient_mailbox = $2 WHERE id = $1::uuid",
                { *row[0], mailbox->toStdString() });
        }
    }
}

} // namespace

void canonicaliseStoredAddresses(PgConnection &connection)
{
    const int kept = canonicaliseAccounts(connection);
    canonicaliseTeamInvitations(connection);
    canonicaliseAppInvitations(connection);
    if (kept > 0) {
        qWarning("korvane_cloud_server: %d accounts keep an address that is not its mailbox's "
                 "canonical form (see korvane_meta.address_rewrites)",
            kept);
    }
}

} // namespace korvane::server
