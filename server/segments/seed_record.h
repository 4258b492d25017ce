#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace korvane::server {

// What a development seed does with a project it is given a package for.
enum class SeedStep {
    publish, // the project is missing, or its head is the revision the seed published last
    keepPackage, // the package is the head already
    keepOwnersHead, // the head is a revision other than the one the seed published last
};

// A seed never writes over what the owner made: it publishes the package only over no head or
// over the revision it published itself last. `head` is the project's head revision key (none
// when the project does not exist), `lastSeeded` the revision key the seed remembers publishing,
// and `package` the package's own revision key (its SHA-256).
SeedStep seedStep(const std::optional<QString> &head, const std::optional<QString> &lastSeeded,
    const QString &package);

// The revisions a seed published last, one per project id, in a small JSON file beside the
// backend's other development state. A missing or unreadable file remembers nothing, so a seed
// that lost it leaves every head it does not recognise as the package.
class SeedRecord
{
public:
    explicit SeedRecord(QString path);

    std::optional<QString> lastSeeded(const QString &projectId) const;
    // Remembers the revision and writes the file at once (a temporary file and one rename).
    // Throws std::runtime_error when it cannot be written.
    void remember(const QString &projectId, const QString &revisionKey);

private:
    QString m_path;
    nlohmann::ordered_json m_projects = nlohmann::ordered_json::object();
};

} // namespace korvane::server
