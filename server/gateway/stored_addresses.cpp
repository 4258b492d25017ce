#include "gateway/stored_addresses.h"

#include "gateway/email_address.h"
#include "gateway/pg_connection.h"

#include <QString>

#include <map>
#include <utility>

namespace korvane::server {
namespace {

std::optional<QString> mailboxOf(const PgValue &stored)
{
    return canonicalEmailAddress(QString::fromStdString(stored.value_or(std::string())));
}

struct Rewrites
{
    PgConnection &connection;
    const char *source;
    int kept = 0;

    void rewrite(const char *update, const std::string &id, const std::string &stored,
        const QString &mailbox)
    {
        connection.exec(update, { id, mailbox.toStdString() });
        log(id, stored, mailbox, "rewritten", {});
    }

    void keep(const std::string &id, const std::string &stored,
        const std::optional<QString> &mailbox, const std::string &holder)
    {
        ++kept;
        log(id, stored, mailbox, mailbox ? "kept_mailbox_held" : "kept_unmailable", holder);
    }

    void log(const std::string &id, const std::string &stored,
        const std::optional<QString> &mailbox, const char *outcome, const std::string &holder)
    {
        connection.exec("INSERT INTO korvane_meta.address_rewrites "
                        "(source, row_id, stored, mailbox, outcome, holder) "
                        "VALUES ($1, $2::uuid, $3, $4, $5, $6::uuid)",
            { source, id, stored, mailbox ? PgValue(mailbox->toStdString()) : PgValue(), outcome,
                holder.empty() ? PgValue() : PgValue(holder) });
    }
};

// Accounts in the order they get a mailbox that none holds yet: the first confirmed, then the
// first created.
int canonicaliseAccounts(PgConnection &connection)
{
    const PgRows rows = connection.exec("SELECT id::text, email, lower(email) FROM auth.users "
                                        "ORDER BY confirmed_at NULLS LAST, created_at, id");
    // Each mailbox's account: the one whose text (as the unique index compares it) is it.
    std::map<QString, std::string> holders;
    for (const auto &row : rows.rows) {
        if (const auto mailbox = mailboxOf(row[1]); mailbox && *row[2] == mailbox->toStdString()) {
            holders.emplace(*mailbox, *row[0]);
        }
    }
    Rewrites rewrites{ connection, "auth.users" };
    for (const auto &row : rows.rows) {
        const std::string &id = *row[0];
        const std::string &stored = *row[1];
        const auto mailbox = mailboxOf(row[1]);
        if (mailbox && stored == mailbox->toStdString()) {
            continue;
        }
        if (!mailbox) {
            rewrites.keep(id, stored, mailbox, {});
            continue;
        }
        const auto [holder, added] = holders.emplace(*mailbox, id);
        if (added || holder->second == id) {
            rewrites.rewrite(
                "UPDATE auth.users SET email = $2 WHERE id = $1::uuid", id, stored, *mailbox);
        } else {
            rewrites.keep(id, stored, mailbox, holder->second);
        }
    }
    return rewrites.kept;
}

// Invitations newest first: of pending ones of a team to a mailbox that none names yet, the
// newest (the team's latest choice) gets it; the others stay pending until they expire.
void canonicaliseTeamInvitations(PgConnection &connection)
{
    const PgRows rows =
        connection.exec("SELECT id::text, team_id::text, email, status = 'pending' "
                        "FROM public.korvane_team_invitations ORDER BY created_at DESC, id");
    std::map<std::pair<std::string, QString>, std::string> pending;
    for (const auto &row : rows.rows) {
        if (const auto mailbox = mailboxOf(row[2]);
            row[3] == "t" && mailbox && *row[2] == mailbox->toStdString()) {
            pending.emplace(std::pair(*row[1], *mailbox), *row[0]);
        }
    }
    Rewrites rewrites{ connection, "public.korvane_team_invitations" };
    for (const auto &row : rows.rows) {
        const std::string &id = *row[0];
        const std::string &stored = *row[2];
        const auto mailbox = mailboxOf(row[2]);
        if (mailbox && stored == mailbox->toStdString()) {
            continue;
        }
        if (!mailbox) {
            rewrites.keep(id, stored, mailbox, {});
            continue;
        }
        if (row[3] == "t") {
            const auto [holder, added] = pending.emplace(std::pair(*row[1], *mailbox), id);
            if (!added) {
                rewrites.keep(id, stored, mailbox, holder->second);
                continue;
            }
        }
        rewrites.rewrite(
            "UPDATE public.korvane_team_invitations SET email = $2 WHERE id = $1::uuid", id, stored,
            *mailbox);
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
