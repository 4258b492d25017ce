#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace korvane::server {

class PgConnection;

class MigrationFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a migration needs done beyond its file, where only the gateway can do it (such as
// computing a form SQL cannot): run after the file of that version, in its transaction, so
// that both are applied or neither.
struct MigrationStep
{
    QString version;
    std::function<void(PgConnection &)> run;
};

// Applies the NNNN_name.sql files of each folder in order, each in its own transaction with
// its steps, and records version, name and SHA-256 in korvane_meta.migrations. A recorded file
// whose text changed stops the start: applied migrations are never edited. Folders after the
// first are recorded under their folder name ("testing/0001").
void applyMigrations(PgConnection &connection, const QStringList &folders,
    const std::vector<MigrationStep> &steps = {});

// Checks that every file of the folders is applied as it is now, for a server that connects
// with a role that may not change the schema; throws MigrationFailure naming the first that is
// not.
void verifyMigrations(PgConnection &connection, const QStringList &folders);

} // namespace korvane::server
