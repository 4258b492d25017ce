#pragma once

#include <QString>

#include <string>

class QByteArray;

namespace korvane::server {

class PgConnection;

// The bytes of stored objects: one file per written version under <state>/objects, named at
// random ("objects/<sha256>.obj") and written (temporary, flush, rename) before the row that
// names it commits. A replaced row names its old file in storage.released_files in the same
// statement; housekeeping deletes released files and sweeps files that no row names (left by
// a crash or a lost race). The writer of a file holds the file's lock in its transaction from
// before the file exists until its row commits or rolls back, and a read holds it shared from
// the statement that finds the file in its row until it has opened the file (an open file is
// read to its end even once deleted). Housekeeping takes only files whose lock it gets, so it
// never takes a file whose row is still being committed or that a read is about to open; it
// takes such a file at a later round.

// The SQL of the lock of the file named by `file`, an SQL column or parameter.
std::string objectFileLock(const std::string &file);

// Writes a new file inside the caller's transaction, holding its lock; returns its name.
std::string writeObjectFile(
    PgConnection &connection, const QString &stateFolder, const QByteArray &bytes);
void removeObjectFile(const QString &stateFolder, const std::string &file);

// Housekeeping: how many files each removed.
int deleteReleasedObjectFiles(PgConnection &connection, const QString &stateFolder);
int sweepUnnamedObjectFiles(PgConnection &connection, const QString &stateFolder);

} // namespace korvane::server
