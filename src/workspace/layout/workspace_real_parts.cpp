/*
 * Supplies the factories the screen calls for its photo area, hover preview, project tree, headers
 * and layer rail. A factory gives back a part, which makes its widget on the first update() and
 * deletes it in its destructor. The headers and the rail are made again when a key taken from the
 * page state changes, the photo area and the preview are kept and told to rebuild, and the tree is
 * kept and handed new inputs. The photo area and the preview share one pointer, so the photo part
 * has to be updated before the preview is first made.
 */
#include "workspace/layout/workspace_real_parts.h"

#include "shell/chrome/project_header.h"
#include "shell/chrome/viewer_layer_rail.h"
#include "shell/controls/photo_link_hover_overlay.h"
#include "shell/page/korvane_viewer_page.h"
#include "shell/page/page_stores.h"
#include "shell/tree/korvane_project_tree.h"
#include "shell/tree/project_tree_capture_tile.h"
#include "workspace/capture_selection_controller.h"
#include "workspace/composition/workspace_photo_area.h"
#include "workspace/composition/workspace_photo_link_hover_layer.h"
#include "workspace/korvane_workspace_controller.h"
#include "workspace/layout/centre_rules.h"
#include "workspace/layout/project_tree_inputs.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace korvane {

namespace {

// A part whose element is made anew whenever what it shows changes (the headers and the rail
// take their inputs once); the same widget is kept while its key stays the same.
template <typename Key>
class RemadePart : public WorkspacePart
{
public:
    using Make = std::function<QWidget *(const WorkspaceLayoutFacts &)>;
    using KeyOf = std::function<Key(const WorkspaceLayoutFacts &)>;

    RemadePart(KeyOf keyOf, Make make)
        : m_keyOf(std::move(keyOf))
        , m_make(std::move(make))
    {
    }
    // The QPointer is null once a Qt parent has deleted the widget, so this delete cannot free it
    // a second time.
    ~RemadePart() override { delete m_widget; }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        Key key = m_keyOf(facts);
        // An empty m_key equals no key, so the first update makes the widget. Testing m_widget as
        // well covers a widget its parent deleted while the key stayed the same.
        if (!m_widget || !(key == m_key)) {
            delete m_widget;
            m_widget = m_make(facts);
            m_key = std::move(key);
        }
        return m_widget;
    }

private:
    KeyOf m_keyOf;
    Make m_make;
    std::optional<Key> m_key;
    QPointer<QWidget> m_widget;
};

// A part made once and rebuilt from the page state on every rebuild (the photo area and the
// photo-link preview read the workspace themselves).
template <typename Widget>
class RebuiltPart : public WorkspacePart
{
public:
    explicit RebuiltPart(std::function<Widget *()> make)
        : m_make(std::move(make))
    {
    }
    ~RebuiltPart() override { delete m_widget; }

    QWidget *update(const WorkspaceLayoutFacts &) override
    {
        if (!m_widget) {
            m_widget = m_make();
        }
        // Runs straight after the making too, so a new widget is filled before it is handed out.
        m_widget->rebuild();
        return m_widget;
    }

private:
    std::function<Widget *()> m_make;
    QPointer<Widget> m_widget;
};

class ProjectTreePart : public WorkspacePart
{
public:
    ProjectTreePart(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace,
        WorkspaceLayoutActions &actions)
        : m_page(page)
        , m_workspace(workspace)
        , m_actions(actions)
    {
    }
    ~ProjectTreePart() override { delete m_tree; }

    QWidget *update(const WorkspaceLayoutFacts &facts) override
    {
        // Read on each update, so a changed sort order or compact setting reaches the tree with
        // the next rebuild.
        const ViewerSettings &settings = m_page.stores().settings();
        KorvaneProjectTreeInputs inputs = projectTreeInputs(facts, m_actions,
            &m_workspace.projectTree(), settings.captureSort, settings.compactProjectTree);
        inputs.markerLinks = m_workspace.seams().floorPlans->markerLinks();
        // The scroll handler below is connected only when the tree is made, so it reads this
        // member rather than the facts of that first update.
        m_hoverActive = facts.linkedCaptureId.has_value();
        if (!m_tree) {
            m_tree = new KorvaneProjectTree(std::move(inputs));
            // While a photo link is hovered its preview follows the moving thumbnail.
            QObject::connect(m_tree->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged,
                m_tree, [this] {
                    // The connection ends with m_tree, which the destructor deletes while the
                    // part's members still exist, so the captured part is there whenever this
                    // runs.
                    if (m_hoverActive) {
                        m_actions.scheduleRebuild();
                    }
                });
        } else {
            m_tree->setInputs(std::move(inputs));
        }
        return m_tree;
    }

private:
    KorvaneViewerPage &m_page;
    KorvaneWorkspaceController &m_workspace;
    WorkspaceLayoutActions &m_actions;
    QPointer<KorvaneProjectTree> m_tree;
    bool m_hoverActive = false;
};

// What the two headers are made from. A value a header shows has to be covered here, or the header
// keeps its old content when that value changes.
struct HeaderKey
{
    // Compared by address only: another package object remakes the header even if its content is
    // equal.
    const void *package = nullptr;
    qsizetype count = 0;
    std::optional<QString> captureId;
    bool busy = false;
    // Differs from busy during a background photo move: busy is true and gridOperationRunning is
    // true, so this is false. If the move ends while busy stays true, this alone turns true and
    // the header is remade with navigation locked.
    bool blockingBusy = false;
    bool gridShown = false;
    std::optional<QString> imagePath;

    bool operator==(const HeaderKey &) const = default;
};

HeaderKey headerKey(const WorkspaceLayoutFacts &facts)
{
    // Filled by position, so the order must follow HeaderKey's fields; two swapped bools would
    // still compile.
    return { facts.package.get(), visibleCaptures(facts).size(),
        facts.selectedCapture ? std::optional<QString>(facts.selectedCapture->capture.id)
                              : std::nullopt,
        facts.busy, facts.blockingBusy(), facts.projectGridShown, facts.imagePath };
}

struct RailKey
{
    // Compared by value, so an edit inside the document remakes the rail.
    std::optional<MeasurementDocument> document;
    QSet<QString> visibleLayerIds;
    std::optional<QString> isolatedLayerId;
    bool canEdit = false;

    bool operator==(const RailKey &) const = default;
};

} // namespace

// The factories hold the page and the workspace by reference, so both must outlive the parts made
// from them.
WorkspaceLayoutParts workspaceParts(KorvaneViewerPage &page, KorvaneWorkspaceController &workspace)
{
    WorkspaceLayoutParts parts;
    // On the heap because the factories run after this function has returned; the QPointer inside
    // empties itself if the photo area is deleted.
    auto photoArea = std::make_shared<QPointer<WorkspacePhotoArea>>();
    parts.photoArea = [&workspace, photoArea](WorkspaceLayoutActions &) {
        return std::make_unique<RebuiltPart<WorkspacePhotoArea>>([&workspace, photoArea] {
            *photoArea = new WorkspacePhotoArea(workspace);
            return photoArea->data();
        });
    };
    parts.hoverOverlay = [&workspace, photoArea](WorkspaceLayoutActions &) {
        return std::make_unique<RebuiltPart<WorkspacePhotoLinkHoverLayer>>([&workspace, photoArea] {
            // The shared pointer is read here, at the preview's first update.
            // WorkspaceScreen::apply updates the photo part earlier in the same pass, so it is
            // already filled.
            auto *layer = new WorkspacePhotoLinkHoverLayer(workspace, *photoArea);
            layer->setThumbnailBounds([&workspace](const QString &captureId) {
                return workspace.projectTree().captureThumbnailBounds(captureId);
            });
            return layer;
        });
    };
    parts.projectTree = [&page, &workspace](WorkspaceLayoutActions &actions) {
        return std::make_unique<ProjectTreePart>(page, workspace, actions);
    };
    parts.projectHeader = [](WorkspaceLayoutActions &actions) {
        return std::make_unique<RemadePart<HeaderKey>>(
            headerKey, [&actions](const WorkspaceLayoutFacts &facts) -> QWidget * {
                ProjectHeaderInputs inputs;
                inputs.package = facts.package ? *facts.package : ViewerProjectPackage{};
                inputs.captureCount = visibleCaptures(facts).size();
                // With the grid shown the header gets no selected capture, even if the page still
                // has one.
                if (!facts.projectGridShown) {
                    inputs.selectedCapture = facts.selectedCapture;
                }
                inputs.libraryLocked = facts.busy;
                inputs.navigationLocked = facts.blockingBusy();
                inputs.gridShown = facts.projectGridShown;
                inputs.onToggleGrid = [&actions] { actions.toggleProjectGrid(); };
                inputs.onShowLibrary = [&actions] { actions.showProjectLibrary(); };
                inputs.onShowProjectOverview = [&actions] { actions.selectProjectOverview(); };
                inputs.onShowFloorOverview = [&actions](const QString &floorLevelId) {
                    actions.selectFloorOverview(floorLevelId);
                };
                return new ProjectHeader(inputs);
            });
    };
    parts.standaloneHeader = [](WorkspaceLayoutActions &actions) {
        return std::make_unique<RemadePart<HeaderKey>>(
            headerKey, [&actions](const WorkspaceLayoutFacts &facts) -> QWidget * {
                return new StandaloneImageHeader(facts.imagePath.value_or(QString()),
                    facts.selectedCapture.value_or(ViewerCapture{}), facts.busy,
                    [&actions] { actions.showProjectLibrary(); });
            });
    };
    parts.layerRail = [&page, &workspace](WorkspaceLayoutActions &) {
        // Layer visibility and isolation come from the tab's view, not from the facts, so the key
        // reads the page and the workspace directly.
        const auto keyOf = [&page, &workspace](const WorkspaceLayoutFacts &facts) {
            RailKey key;
            key.document = workspace.selection().visibleDocument();
            if (facts.selectedCapture) {
                const PageViewState &view = page.tabs().view();
                const QString id = facts.selectedCapture->capture.id;
                key.visibleLayerIds = view.visibleLayerIds.value(id);
                // Without this check a photo with no isolated layer would get a set optional
                // holding a default value instead of an empty one.
                if (view.isolationLayerIds.contains(id)) {
                    key.isolatedLayerId = view.isolationLayerIds.value(id);
                }
            }
            key.canEdit = facts.editToolsAllowed();
            return key;
        };
        return std::make_unique<RemadePart<RailKey>>(
            keyOf, [keyOf](const WorkspaceLayoutFacts &facts) -> QWidget * {
                // Built by the same function as the compared key, so the rail's inputs cannot
                // depend on something the comparison misses.
                const RailKey key = keyOf(facts);
                ViewerLayerRailInputs inputs;
                inputs.document = key.document.value_or(MeasurementDocument{});
                inputs.visibleLayerIds = key.visibleLayerIds;
                inputs.isolatedLayerId = key.isolatedLayerId;
                inputs.canEdit = key.canEdit;
                return new ViewerLayerRail(inputs);
            });
    };
    return parts;
}

} // namespace korvane
