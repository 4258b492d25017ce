/*
 * Keeps the marks for running cloud work and emits changed() after each real change. A begin call
 * takes a free mark, the matching end call gives it back by project id, and an account change
 * clears everything at once.
 */
#include "home/cloud_action_markers.h"

namespace korvane {

CloudActionMarkers::CloudActionMarkers(QObject *parent)
    : QObject(parent)
{
}

bool CloudActionMarkers::beginOpening(const QString &projectId)
{
    // A held mark refuses even the same project, so a second click starts nothing.
    if (m_openingId) {
        return false;
    }
    m_openingId = projectId;
    Q_EMIT changed();
    return true;
}

bool CloudActionMarkers::beginAction(const QString &projectId)
{
    // Creating a project takes this same mark, so it and a library action exclude each other.
    if (m_actingId) {
        return false;
    }
    m_actingId = projectId;
    Q_EMIT changed();
    return true;
}

void CloudActionMarkers::endOpening(const QString &projectId)
{
    // A late end is harmless to a newer mark: if "a" was cleared and "b" has begun, ending "a"
    // changes nothing.
    if (m_openingId == projectId) {
        m_openingId.reset();
        Q_EMIT changed();
    }
}

void CloudActionMarkers::endAction(const QString &projectId)
{
    if (m_actingId == projectId) {
        m_actingId.reset();
        Q_EMIT changed();
    }
}

void CloudActionMarkers::setBulkRunning(bool running)
{
    if (running != m_bulkRunning) {
        m_bulkRunning = running;
        Q_EMIT changed();
    }
}

void CloudActionMarkers::setBulkProgress(const std::optional<CloudBulkProgress> &progress)
{
    if (progress != m_bulkProgress) {
        m_bulkProgress = progress;
        Q_EMIT changed();
    }
}

void CloudActionMarkers::clearForAccountChange()
{
    if (m_openingId || m_actingId || m_bulkRunning || m_bulkProgress) {
        m_openingId.reset();
        m_actingId.reset();
        m_bulkRunning = false;
        m_bulkProgress.reset();
        // One signal follows after all four are cleared, so listeners never see a half-cleared
        // state.
        Q_EMIT changed();
    }
}

} // namespace korvane
