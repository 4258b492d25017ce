/*
 * Decides whether a seed may publish over a project's head, and keeps the revision keys it
 * published in a JSON object keyed by project id. The caller passes lastSeeded to seedStep and
 * calls remember once the package is the head.
 */
#include "segments/seed_record.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace korvane::server {

SeedStep seedStep(const std::optional<QString> &head, const std::optional<QString> &lastSeeded,
    const QString &package)
{
    if (!head) {
        return SeedStep::publish;
    }
    // Tested before the record is consulted, so a rerun is recognised even when the record was
    // lost.
    if (*head == package) {
        return SeedStep::keepPackage;
    }
    // The head exists here, so an absent lastSeeded never equals it and the owner's head stays.
    return lastSeeded == head ? SeedStep::publish : SeedStep::keepOwnersHead;
}

SeedRecord::SeedRecord(QString path)
    : m_path(std::move(path))
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    nlohmann::ordered_json read =
        nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
    if (read.is_object()) {
        m_projects = std::move(read);
    }
}

std::optional<QString> SeedRecord::lastSeeded(const QString &projectId) const
{
    const auto found = m_projects.find(projectId.toStdString());
    // An entry that is not a string counts as not remembered.
    if (found == m_projects.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

void SeedRecord::remember(const QString &projectId, const QString &revisionKey)
{
    m_projects[projectId.toStdString()] = revisionKey.toStdString();
    QSaveFile file(m_path);
    const QByteArray text = QByteArray::fromStdString(m_projects.dump(2) + '\n');
    // Until the commit succeeds, the previous file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error(
            "cannot write " + m_path.toStdString() + ": " + file.errorString().toStdString());
    }
}

} // namespace korvane::server
