#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace korvane::server {

class PgConnection;

class MigrationFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Applies the NNNN_name.sql files of each folder in order, each in its own transaction, and
// records version, name and SHA-256 in korvane_meta.migrations. A recorded file whose text
// changed stops the start: applied migrations are never edited. Folders after the first are
// recorded under their folder name ("testing/0001").
void applyMigrations(PgConnection &connection, const QStringList &folders);

// Checks that every file of the folders is applied as it is now, for a server that connects
// with a role that may not change the schema; throws MigrationFailure naming the first that is
// not.
void verifyMigrations(PgConnection &connection, const QStringList &folders);

} // namespace korvane::server
