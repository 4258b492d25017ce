#pragma once

#include "workspace/layout/workspace_layout_page.h"

#include <functional>
#include <memory>

class QWidget;

namespace korvane {

// A screen element the main window places but does not make: the photo view, the project tree,
// the layer rail, the headers, the cloud inbox and the home screen. Every rebuild of the page
// hands it the facts; it answers with its widget, the same one while it can change in place
// (a part that must make a new widget deletes its old one). The window takes the widget as its
// child where it places it.
class WorkspacePart
{
public:
    virtual ~WorkspacePart();
    virtual QWidget *update(const WorkspaceLayoutFacts &facts) = 0;
};

using WorkspacePartFactory =
    std::function<std::unique_ptr<WorkspacePart>(WorkspaceLayoutActions &actions)>;

// The parts the window is made with; an empty member stands for a plain stand-in.
struct WorkspaceLayoutParts
{
    WorkspacePartFactory photoArea; // holds the photo view the zoom, fit and turn buttons act on
    WorkspacePartFactory projectTree;
    WorkspacePartFactory layerRail;
    WorkspacePartFactory projectHeader;
    WorkspacePartFactory standaloneHeader;
    WorkspacePartFactory cloudInbox;
    WorkspacePartFactory home;
    // Laid over the whole screen, above everything, taking no pointer: the photo-link hover
    // preview. None by default.
    WorkspacePartFactory hoverOverlay;
    // Laid over the top band of the screen, under the hover overlay, taking no pointer: the
    // seasonal sky. It is told the facts (no sky while a capture is shown, none in
    // presentation mode). None by default.
    WorkspacePartFactory seasonalStage;
    // The export menu, after the presentation button while a capture is shown; made by the
    // exports above the workspace. None by default.
    WorkspacePartFactory exportMenu;
    // The open project's overview of folders and photos, made by the library above the
    // workspace; without it a plain grid of the photos stands in.
    WorkspacePartFactory projectGrid;
    // The grid of the unorganized photos of an open inbox package, made by the library above
    // the workspace; without it a plain grid of the photos stands in.
    WorkspacePartFactory unorganizedGrid;
};

// The stand-ins used for parts not given.
std::unique_ptr<WorkspacePart> makePhotoStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeProjectTreeStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeLayerRailStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeProjectHeaderStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeStandaloneHeaderStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeCloudInboxStandIn(WorkspaceLayoutActions &actions);
std::unique_ptr<WorkspacePart> makeHomeStandIn(WorkspaceLayoutActions &actions);

// The parts given, the stand-ins for the rest.
WorkspaceLayoutParts withStandIns(WorkspaceLayoutParts parts);

} // namespace korvane
