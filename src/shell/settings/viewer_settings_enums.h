#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The choices of the user settings, in declaration order. The settings file writes each value
// as its name ("nameAscending"); the settings dialog shows the labels below.

// How photos are ordered in the project tree and the grids.
enum class ViewerCaptureSort {
    packageOrder,
    capturedNewestFirst,
    capturedOldestFirst,
    nameAscending,
    nameDescending,
};

// The format of a single exported photo and of the exported visible view.
enum class ViewerImageExportFormat { png, jpg };

// How folders are laid out in the project grid.
enum class ViewerFolderLayout { sections, cards };

// The corner of the canvas the floating floor plan sits in.
enum class ViewerFloorPlanCorner { topLeft, topRight, bottomLeft, bottomRight };

// A value's name, its form in the settings file.
QString viewerEnumName(ViewerCaptureSort value);
QString viewerEnumName(ViewerImageExportFormat value);
QString viewerEnumName(ViewerFolderLayout value);
QString viewerEnumName(ViewerFloorPlanCorner value);

// The text of a value in diagnostics: the enumeration's name, a point and the value's name
// ("ViewerCaptureSort.nameAscending").
QString viewerEnumDescription(ViewerCaptureSort value);
QString viewerEnumDescription(ViewerImageExportFormat value);
QString viewerEnumDescription(ViewerFolderLayout value);
QString viewerEnumDescription(ViewerFloorPlanCorner value);

// The value whose name is exactly `name`, or none. Defined for the four enumerations above.
template <typename Enum>
std::optional<Enum> viewerEnumFromName(const QString &name);

// What the settings dialog shows for a choice; folder layouts and corners have no label.
QString viewerCaptureSortLabel(ViewerCaptureSort value);
QString viewerImageExportFormatLabel(ViewerImageExportFormat value);

} // namespace korvane
