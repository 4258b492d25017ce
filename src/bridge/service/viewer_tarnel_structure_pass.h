#pragma once

#include "base/instant.h"
#include "bridge/service/viewer_tarnel_room_structure.h"
#include "cloud/library/viewer_cloud_project.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class ViewerTarnelBridgeRun;
class ViewerTarnelBridgeService;
class ViewerTarnelLinkCloud;

// One structure pass of connect and sync over the linked project: reads its latest package,
// plans the rooms (planTarnelRoomStructure), saves the mappings in the connection record and,
// when anything changed, publishes the new revision; another device publishing first starts
// the pass again on the new head, three attempts at most. Every package and revision file it
// makes is gone when an attempt ends. Lives on the UI thread, for one request.
class ViewerTarnelStructurePass : public std::enable_shared_from_this<ViewerTarnelStructurePass>
{
public:
    // Attempts when other devices keep publishing first.
    static constexpr int kAttempts = 3;

    // Reads a project afresh as the run's own (none when it is gone).
    using ConfirmProject =
        std::function<QFuture<std::optional<ViewerCloudProject>>(const QString &projectId)>;

    struct Link
    {
        ViewerTarnelBridgeService *service = nullptr;
        std::shared_ptr<ViewerTarnelBridgeRun> run;
        std::shared_ptr<ViewerTarnelLinkCloud> cloud;
        ConfirmProject confirmProject;
        std::function<Instant()> clock;
        qsizetype recordIndex = 0; // the connection record in the run's records
        QString projectId;
    };

    explicit ViewerTarnelStructurePass(Link link);

    // Runs the pass; ends with the number of removed rooms kept for their content. `mappings`
    // holds the room mappings as the last attempt left them.
    QFuture<int> run(const ViewerCloudProject &project, bool initialNameMatching);
    const TarnelRoomMappings &mappings() const { return m_mappings; }
    void setMappings(TarnelRoomMappings mappings) { m_mappings = std::move(mappings); }

private:
    struct Attempt;

    QFuture<int> attempt(int number, const ViewerCloudProject &project, bool initialNameMatching);
    // Steps of one attempt; none from the publish means another device published first.
    QFuture<std::optional<int>> carryOut(const std::shared_ptr<Attempt> &attempt);
    QFuture<std::optional<int>> plan(const std::shared_ptr<Attempt> &attempt);
    QFuture<std::optional<int>> publish(const std::shared_ptr<Attempt> &attempt);

    Link m_link;
    TarnelRoomMappings m_mappings;
};

} // namespace korvane
