#pragma once

#include "base/json.h"
#include "shell/settings/viewer_floor_plan_preferences.h"
#include "shell/settings/viewer_settings_enums.h"

#include <chrono>
#include <optional>

namespace korvane {

struct ViewerSettingsChanges;

// The user's settings of the app on this computer, as the main page keeps them in force and
// hands them to every screen that needs them. Every field always has a value; the defaults
// are the settings of a first start.
struct ViewerSettings
{
    // The periods of the cloud check the user can choose, in seconds.
    static constexpr int kCloudRefreshChoices[] = { 5, 10, 20, 60 };
    // The version written; files of versions 1 to 3 are read.
    static constexpr int kSchemaVersion = 3;

    ViewerCaptureSort captureSort = ViewerCaptureSort::nameAscending;
    // Edits of projects opened from the cloud are published without being asked.
    bool autoPublishCloudEdits = true;
    // The cloud check's period while the realtime watch is not connected; one of the choices.
    int cloudRefreshSeconds = 10;
    bool compactProjectTree = false;
    bool showMeasurementUnits = true;
    ViewerImageExportFormat imageExportFormat = ViewerImageExportFormat::jpg;
    ViewerFolderLayout folderLayout = ViewerFolderLayout::cards;
    ViewerFloorPlanPreferences floorPlan;

    bool operator==(const ViewerSettings &) const = default;

    std::chrono::seconds cloudRefreshInterval() const
    {
        return std::chrono::seconds(cloudRefreshSeconds);
    }

    // A copy with each given field replaced; nothing is checked.
    ViewerSettings copyWith(const ViewerSettingsChanges &changes) const;

    // Reads the settings file's object. Unknown or unusable values of the enumerations, the
    // refresh period and the floor plan fall back to their defaults; a wrong type of a text or
    // flag member, or a version other than 1 to 3, rejects the whole object with a
    // FormatException. A member that is null counts as missing.
    static ViewerSettings fromJson(const Json &value);
    // The file's object: "schemaVersion" 3 and every field, in the order of the fields.
    Json toJson() const;
};

struct ViewerSettingsChanges
{
    std::optional<ViewerCaptureSort> captureSort{};
    std::optional<bool> autoPublishCloudEdits{};
    std::optional<int> cloudRefreshSeconds{};
    std::optional<bool> compactProjectTree{};
    std::optional<bool> showMeasurementUnits{};
    std::optional<ViewerImageExportFormat> imageExportFormat{};
    std::optional<ViewerFolderLayout> folderLayout{};
    std::optional<ViewerFloorPlanPreferences> floorPlan{};
};

} // namespace korvane
