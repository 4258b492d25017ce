/*
 * Brings a database up to the numbered SQL files of its folders, or checks that it already is.
 * Both entry points list the files through migrationFilesOf() and compare each one's SHA-256 with
 * its recorded row in isApplied(). Applying holds one advisory lock for the whole run and creates
 * the record table before the first lookup; verifying takes no lock and creates nothing.
 */
#include "gateway/migrations.h"

#include "gateway/crypto.h"
#include "gateway/pg_connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korvane::server {
namespace {

const char *const metaSchema = R"sql(
CREATE SCHEMA IF NOT EXISTS korvane_meta;
REVOKE ALL ON SCHEMA korvane_meta FROM PUBLIC;
CREATE TABLE IF NOT EXISTS korvane_meta.migrations (
    version text PRIMARY KEY,
    name text NOT NULL,
    sha256 text NOT NULL,
    applied_at timestamptz NOT NULL DEFAULT now()
);
)sql";

// Serialises migrating servers that start against one database at once.
constexpr long long migrationLockKey = 0x6b6f7276616e65; // "korvane"

struct MigrationFile
{
    // The recorded key, folder prefix included, such as "0007" or "testing/0001"; a MigrationStep
    // must give its version in this same form to be run.
    QString version;
    QString name;
    QString path;
};

QList<MigrationFile> migrationFiles(const QString &folder, const QString &prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})_([a-z0-9_]+)\\.sql$"));
    QList<MigrationFile> files;
    // Sorting by name is sorting by number because the pattern fixes four digits: 0009 comes
    // before 0010.
    const QStringList names =
        QDir(folder).entryList({ QStringLiteral("*.sql") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const auto match = pattern.match(name);
        // One misnamed .sql file stops the run instead of being skipped. All folders are listed
        // before the first file is applied, so no migration has run by then.
        if (!match.hasMatch()) {
            throw MigrationFailure(
                "Migration file name is not NNNN_name.sql: " + name.toStdString());
        }
        files.append(
            { prefix + match.captured(1), match.captured(2), QDir(folder).filePath(name) });
    }
    return files;
}

QByteArray migrationText(const MigrationFile &file)
{
    // Opened without text translation: the digest covers the exact bytes, so even changed line
    // endings count as a changed migration.
    QFile input(file.path);
    if (!input.open(QIODevice::ReadOnly)) {
        throw MigrationFailure("Cannot read migration " + file.path.toStdString());
    }
    return input.readAll();
}

// True when the file is recorded as applied; throws when it was applied with other text.
bool isApplied(PgConnection &connection, const MigrationFile &file, const std::string &digest)
{
    const PgRows recorded =
        connection.exec("SELECT sha256 FROM korvane_meta.migrations WHERE version = $1",
            { file.version.toStdString() });
    if (recorded.empty()) {
        return false;
    }
    if (recorded.scalar() != digest) {
        throw MigrationFailure("Applied migration " + file.version.toStdString()
            + " was changed; add a new migration instead");
    }
    return true;
}

QList<MigrationFile> migrationFilesOf(const QStringList &folders)
{
    QList<MigrationFile> files;
    for (int index = 0; index < folders.size(); ++index) {
        // With folders "db/main" and "db/testing", their files 0001 become "0001" and
        // "testing/0001". Later folders need distinct last names, or one's files would be checked
        // against the other's records.
        const QString prefix = index == 0 ? QString() : QFileInfo(folders[index]).fileName() + u'/';
        files += migrationFiles(folders[index], prefix);
    }
    return files;
}

void applyOne(
    PgConnection &connection, const MigrationFile &file, const std::vector<MigrationStep> &steps)
{
    const QByteArray text = migrationText(file);
    const std::string digest = sha256Hex(text);
    if (isApplied(connection, file, digest)) {
        return;
    }
    // The script runs inside this transaction, so it must not commit by itself or use statements
    // PostgreSQL refuses there, such as CREATE INDEX CONCURRENTLY.
    inTransaction(connection, [&] {
        connection.execScript(text.toStdString());
        for (const MigrationStep &step : steps) {
            if (step.version == file.version) {
                step.run(connection);
            }
        }
        connection.exec(
            "INSERT INTO korvane_meta.migrations (version, name, sha256) VALUES ($1, $2, $3)",
            { file.version.toStdString(), file.name.toStdString(), digest });
    });
}

} // namespace

void applyMigrations(
    PgConnection &connection, const QStringList &folders, const std::vector<MigrationStep> &steps)
{
    // A session lock, since each file commits its own transaction and a transaction lock would end
    // at the first COMMIT. A second server waits here, then finds the files recorded.
    connection.exec("SELECT pg_advisory_lock($1)", { std::to_string(migrationLockKey) });
    try {
        connection.execScript(metaSchema);
        for (const MigrationFile &file : migrationFilesOf(folders)) {
            applyOne(connection, file, steps);
        }
    } catch (...) {
        // A failed file has been rolled back by inTransaction() before this runs; files applied
        // before it stay applied.
        connection.exec("SELECT pg_advisory_unlock($1)", { std::to_string(migrationLockKey) });
        throw;
    }
    connection.exec("SELECT pg_advisory_unlock($1)", { std::to_string(migrationLockKey) });
}

void verifyMigrations(PgConnection &connection, const QStringList &folders)
{
    for (const MigrationFile &file : migrationFilesOf(folders)) {
        // False means no record at all; a file with changed text already throws inside
        // isApplied().
        if (!isApplied(connection, file, sha256Hex(migrationText(file)))) {
            throw MigrationFailure("Migration " + file.version.toStdString()
                + " is not applied; run --migrate-only as the database's owner first");
        }
    }
}

} // namespace korvane::server
