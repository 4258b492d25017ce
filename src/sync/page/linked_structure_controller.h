#pragma once

#include "shell/page/page_view_state.h"
#include "sync/page/cloud_sync_parts.h"
#include "sync/page/linked_structure_cloud.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace korvane {

class KorvaneViewerPage;
class LinkedStructureCache;

// Texts by owner and project ("owner/project"), at most `kLimit`; the oldest goes first.
class LinkedStructureTexts
{
public:
    static constexpr int kLimit = 128;

    void insert(const QString &key, const QString &text);
    bool remove(const QString &key);
    std::optional<QString> value(const QString &key) const;
    int size() const { return int(m_order.size()); }

private:
    QHash<QString, QString> m_texts;
    QStringList m_order; // oldest first
};

// The open project follows its sibling-linked structure: the snapshot is loaded, laid over the
// open package, its floor plans imported, and, when floor plans changed in the owner's own
// project, published as one new revision and reopened; the owner's installation then tells the
// backend which version it applied. Nothing is touched while any tab holds unsent edits or a
// review item is being written or placed; a
// result is applied only while the page, the account, the team access and the open package are
// the ones it started with. One refresh at a time; its failures end in the status line, never
// at its caller. Lives on the UI thread; the page's cloud synchronisation owns it.
class LinkedStructureController : public QObject, public CloudLinkedStructure
{
public:
    LinkedStructureController(KorvaneViewerPage &page, std::shared_ptr<LinkedStructureCloud> cloud);
    ~LinkedStructureController() override;

    QFuture<void> refreshLinkedStructure(bool allowBusy) override;
    void acknowledgeAppliedStructure(const KorvaneStructureSnapshot &snapshot,
        const QString &ownerId, std::function<bool()> stillCurrent) override;
    // Ends when the acknowledgement has ended; never fails.
    QFuture<void> acknowledge(const KorvaneStructureSnapshot &snapshot, const QString &ownerId,
        std::function<bool()> stillCurrent);

    bool isRunning() const { return m_running; }
    // While a floor-plan revision publishes, review input and photo moves wait.
    bool isPublishing() const override { return m_publishing; }
    const LinkedStructureTexts &floorPlanFailures() const { return m_floorPlanFailures; }
    const LinkedStructureTexts &pendingAcknowledgements() const { return m_pendingAcks; }

    static QString refreshFailedText();
    static QString acknowledgementPendingText();

private:
    struct Run;
    using RunPtr = std::shared_ptr<Run>;

    LinkedStructureCache *cache() const;
    // Unsent edits in any tab, or a review item being written or placed.
    bool hasPendingEdits() const;
    void setPublishing(Run &run, bool publishing);
    bool accountHolds(const Run &run) const;
    bool packageHolds(const Run &run) const;
    std::optional<QString> ownerId() const;
    void loaded(const RunPtr &run, const std::optional<KorvaneStructureSnapshot> &newer);
    void applyPlain(const RunPtr &run, const KorvaneStructureSnapshot &snapshot, bool loadedNew);
    void applyFloorPlans(const RunPtr &run, const KorvaneStructureSnapshot &snapshot);
    void prepared(const RunPtr &run);
    void publish(const RunPtr &run);
    void published(const RunPtr &run, const ViewerCloudBackup &revision);
    void reopened(const RunPtr &run);
    void install(const PagePackage &package);
    void settle(const RunPtr &run, const KorvaneStructureSnapshot &snapshot,
        const PagePackage &package, std::function<bool()> currency);
    void fail(const RunPtr &run, std::exception_ptr failure);
    void end(const RunPtr &run);

    QPointer<KorvaneViewerPage> m_page;
    std::shared_ptr<LinkedStructureCloud> m_cloud;
    bool m_running = false;
    bool m_publishing = false;
    LinkedStructureTexts m_floorPlanFailures;
    LinkedStructureTexts m_pendingAcks;
};

} // namespace korvane
