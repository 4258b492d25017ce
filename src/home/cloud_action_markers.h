#pragma once

#include "home/cloud_library_section_inputs.h"

#include <QObject>
#include <QString>

#include <optional>

namespace korvane {

// How far the bulk download of every cloud project has come.
struct CloudBulkProgress
{
    int done = 0;
    int total = 0;

    bool operator==(const CloudBulkProgress &) const = default;
};

// The page's one-at-a-time marks of the cloud library: the project being opened, the project
// under a library action (or cloudCreateMarker() while a project is created) and the bulk
// download with its progress. A request while its mark is held is ignored, not queued; an
// account change clears them all.
class CloudActionMarkers : public QObject
{
    Q_OBJECT

public:
    explicit CloudActionMarkers(QObject *parent = nullptr);

    const std::optional<QString> &openingId() const { return m_openingId; }
    const std::optional<QString> &actingId() const { return m_actingId; }
    bool isBulkRunning() const { return m_bulkRunning; }
    const std::optional<CloudBulkProgress> &bulkProgress() const { return m_bulkProgress; }

    // Each takes its mark only while it is free; true when taken.
    bool beginOpening(const QString &projectId);
    bool beginAction(const QString &projectId);
    bool beginCreate() { return beginAction(cloudCreateMarker()); }
    // Each clears its mark only while it still holds `projectId`.
    void endOpening(const QString &projectId);
    void endAction(const QString &projectId);
    void setBulkRunning(bool running);
    void setBulkProgress(const std::optional<CloudBulkProgress> &progress);

    // The account changed: every mark is cleared.
    void clearForAccountChange();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_openingId;
    std::optional<QString> m_actingId;
    bool m_bulkRunning = false;
    std::optional<CloudBulkProgress> m_bulkProgress;
};

} // namespace korvane
