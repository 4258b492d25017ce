#include "gateway/object_files.h"

#include "gateway/crypto.h"
#include "gateway/http_message.h"
#include "gateway/pg_connection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

namespace korvane::server {
namespace {

// Files looked up in one statement of the sweep.
constexpr size_t sweepBatch = 1000;

// Only names the storage gives its files are ever removed.
bool isObjectFileName(const QString &file)
{
    static const QRegularExpression name(QStringLiteral("^objects/[0-9a-f]{64}\\.obj$"));
    return name.match(file).hasMatch();
}

bool removeNamedFile(const QString &stateFolder, const QString &file)
{
    return isObjectFileName(file) && QFile::remove(QDir(stateFolder).filePath(file));
}

// Of the files, those no row names (or names only in a transaction still running).
std::vector<std::string> unnamedFiles(
    PgConnection &connection, const std::vector<std::string> &files)
{
    std::vector<std::string> unnamed;
    for (size_t first = 0; first < files.size(); first += sweepBatch) {
        Json batch = Json::array();
        for (size_t index = first; index < std::min(files.size(), first + sweepBatch); ++index) {
            batch.push_back(files[index]);
        }
        for (const auto &row : connection
                                   .exec("SELECT f FROM jsonb_array_elements_text($1::jsonb) f "
                                         "WHERE NOT EXISTS (SELECT 1 FROM storage.objects o "
                                         "WHERE o.file = f)",
                                       { batch.dump() })
                                   .rows) {
            unnamed.push_back(*row[0]);
        }
    }
    return unnamed;
}

// Removes the file when its writer's transaction has ended and no row names it; the lock is
// taken before the row is looked at, so a row that committed meanwhile is seen.
bool sweepFile(PgConnection &connection, const QString &stateFolder, const std::string &file)
{
    return inTransaction(connection, [&] {
        if (connection
                .exec("SELECT pg_try_advisory_xact_lock(" + objectFileLock("$1") + ")", { file })
                .scalar()
            != "t") {
            return false; // being written, or a read is about to open it
        }
        if (!connection.exec("SELECT 1 FROM storage.objects WHERE file = $1", { file }).empty()) {
            return false;
        }
        return removeNamedFile(stateFolder, QString::fromStdString(file));
    });
}

} // namespace

std::string objectFileLock(const std::string &file)
{
    return "hashtextextended('korvane-object-file:' || " + file + ", 0)";
}

std::string writeObjectFile(
    PgConnection &connection, const QString &stateFolder, const QByteArray &bytes)
{
    const std::string relative = "objects/" + sha256Hex(randomToken()) + ".obj";
    connection.exec("SELECT pg_advisory_xact_lock(" + objectFileLock("$1") + ")", { relative });
    QDir().mkpath(QDir(stateFolder).filePath(QStringLiteral("objects")));
    QSaveFile file(QDir(stateFolder).filePath(QString::fromStdString(relative)));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("object file write failed");
    }
    return relative;
}

void removeObjectFile(const QString &stateFolder, const std::string &file)
{
    removeNamedFile(stateFolder, QString::fromStdString(file));
}

int deleteReleasedObjectFiles(PgConnection &connection, const QString &stateFolder)
{
    // The row that named a released file is gone, so no row names it while it is removed. A
    // file a read is about to open stays listed for a later round.
    return inTransaction(connection, [&] {
        int removed = 0;
        for (const auto &row : connection
                                   .exec("DELETE FROM storage.released_files "
                                         "WHERE pg_try_advisory_xact_lock("
                                       + objectFileLock("file") + ") RETURNING file")
                                   .rows) {
            if (row[0] && removeNamedFile(stateFolder, QString::fromStdString(*row[0]))) {
                ++removed;
            }
        }
        return removed;
    });
}

int sweepUnnamedObjectFiles(PgConnection &connection, const QString &stateFolder)
{
    std::vector<std::string> files;
    const QStringList names =
        QDir(QDir(stateFolder).filePath(QStringLiteral("objects"))).entryList(QDir::Files);
    for (const QString &name : names) {
        const QString file = QStringLiteral("objects/") + name;
        if (isObjectFileName(file)) {
            files.push_back(file.toStdString());
        }
    }
    int removed = 0;
    for (const std::string &file : unnamedFiles(connection, files)) {
        removed += sweepFile(connection, stateFolder, file) ? 1 : 0;
    }
    return removed;
}

} // namespace korvane::server
