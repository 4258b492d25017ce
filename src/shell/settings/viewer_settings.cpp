/*
 * Reads the settings from a JSON object, writes them back and makes changed copies. Reading
 * settles the schema version first, because the capture sort and the folder layout depend on it,
 * then takes the members through helpers that fall back to a default or throw. A throw abandons
 * the half-filled local object, so a caller gets complete settings or an exception. Writing stamps
 * the current version whatever version was read, so saving turns older settings into version 3.
 */
#include "shell/settings/viewer_settings.h"

#include "base/failure.h"

#include <algorithm>

namespace korvane {

namespace {

// The member, or none when it is missing or null.
const Json *memberOf(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    // Points into `object`, so it may be used only while that object lives unchanged.
    return &*found;
}

[[noreturn]] void rejectType(const char *key)
{
    throw FormatException(
        QStringLiteral("Viewer settings member %1 has the wrong type.").arg(QLatin1String(key)));
}

// A flag member: true or false, the fallback when missing; any other type rejects the file.
bool flagFrom(const Json &object, const char *key, bool fallback)
{
    const Json *member = memberOf(object, key);
    if (!member) {
        return fallback;
    }
    if (!member->is_boolean()) {
        // Does not return, so the value below is taken only from a boolean.
        rejectType(key);
    }
    return member->get<bool>();
}

// The value named by a text member, or none (also for a member that is no text).
template <typename Enum>
std::optional<Enum> namedValue(const Json &object, const char *key)
{
    const Json *member = memberOf(object, key);
    if (!member || !member->is_string()) {
        // Missing, wrong type and unknown name all come out as none; a caller that must tell them
        // apart checks the type first, as captureSortFrom does.
        return std::nullopt;
    }
    return viewerEnumFromName<Enum>(qStringFromJson(*member));
}

// "schemaVersion": the number 1, 2 or 3 (3.0 is the number 3; the text "3" is no number).
int schemaVersionOf(const Json &object)
{
    const Json *member = memberOf(object, "schemaVersion");
    if (member && member->is_number()) {
        const double version = member->get<double>();
        for (int known = 1; known <= ViewerSettings::kSchemaVersion; ++known) {
            // Compared as doubles, so 2.5 equals none of 1, 2 and 3 and ends in the exception, as
            // a missing version does.
            if (version == known) {
                return known;
            }
        }
    }
    throw FormatException(QStringLiteral("Unsupported Viewer settings version."));
}

ViewerCaptureSort captureSortFrom(const Json &object, int schemaVersion)
{
    const Json *member = memberOf(object, "captureSort");
    // A null passes as missing. A number or a flag rejects the whole object here, while the same
    // under imageExportFormat or folderLayout falls back to the default.
    if (member && !member->is_string()) {
        rejectType("captureSort");
    }
    const ViewerCaptureSort fallback = ViewerSettings().captureSort;
    const ViewerCaptureSort sort =
        namedValue<ViewerCaptureSort>(object, "captureSort").value_or(fallback);
    // Version 1 wrote the package order where it meant "no choice made".
    if (schemaVersion == 1 && sort == ViewerCaptureSort::packageOrder) {
        // A version 1 file with packageOrder therefore loads as nameAscending; in versions 2 and 3
        // packageOrder is kept as the user's choice.
        return fallback;
    }
    return sort;
}

// Only an integer that is one of the choices; 20.0 is a fraction and counts as missing.
int cloudRefreshSecondsFrom(const Json &object)
{
    const Json *member = memberOf(object, "cloudRefreshSeconds");
    if (member && member->is_number_integer()) {
        const auto &choices = ViewerSettings::kCloudRefreshChoices;
        // Read as long long so that a large number is not cut down to a valid choice: 4294967306
        // in 32 bits would be 10.
        const auto seconds = member->get<long long>();
        // 20 is found and kept, and its cast to int loses nothing; 15 matches no choice and ends
        // in the default of 10.
        if (std::find(std::begin(choices), std::end(choices), seconds) != std::end(choices)) {
            return int(seconds);
        }
    }
    return ViewerSettings().cloudRefreshSeconds;
}

} // namespace

ViewerSettings ViewerSettings::copyWith(const ViewerSettingsChanges &changes) const
{
    ViewerSettings copy = *this;
    copy.captureSort = changes.captureSort.value_or(captureSort);
    copy.autoPublishCloudEdits = changes.autoPublishCloudEdits.value_or(autoPublishCloudEdits);
    copy.cloudRefreshSeconds = changes.cloudRefreshSeconds.value_or(cloudRefreshSeconds);
    copy.compactProjectTree = changes.compactProjectTree.value_or(compactProjectTree);
    copy.showMeasurementUnits = changes.showMeasurementUnits.value_or(showMeasurementUnits);
    copy.imageExportFormat = changes.imageExportFormat.value_or(imageExportFormat);
    copy.folderLayout = changes.folderLayout.value_or(folderLayout);
    // The floor plan is replaced as a whole. To change only its width, pass the result of
    // floorPlan.copyWith, or its other fields are overwritten too.
    copy.floorPlan = changes.floorPlan.value_or(floorPlan);
    return copy;
}

ViewerSettings ViewerSettings::fromJson(const Json &value)
{
    if (!value.is_object()) {
        throw FormatException(QStringLiteral("Viewer settings are invalid."));
    }
    const ViewerSettings defaults;
    // Throws before another member is looked at, so an unknown version is reported ahead of a
    // wrong type.
    const int schemaVersion = schemaVersionOf(value);
    ViewerSettings settings;
    settings.captureSort = captureSortFrom(value, schemaVersion);
    settings.cloudRefreshSeconds = cloudRefreshSecondsFrom(value);
    settings.imageExportFormat = namedValue<ViewerImageExportFormat>(value, "imageExportFormat")
                                     .value_or(defaults.imageExportFormat);
    settings.autoPublishCloudEdits =
        flagFrom(value, "autoPublishCloudEdits", defaults.autoPublishCloudEdits);
    settings.compactProjectTree =
        flagFrom(value, "compactProjectTree", defaults.compactProjectTree);
    settings.showMeasurementUnits =
        flagFrom(value, "showMeasurementUnits", defaults.showMeasurementUnits);
    // The folder layout came with version 3; older files never chose one.
    if (schemaVersion == 3) {
        // Files of versions 1 and 2 keep the default layout even when they contain this member.
        settings.folderLayout =
            namedValue<ViewerFolderLayout>(value, "folderLayout").value_or(defaults.folderLayout);
    }
    if (const auto floorPlan = value.find("floorPlan"); floorPlan != value.end()) {
        // A null needs no filter of its own here: like any value that is not an object, it gives
        // the default floor plan.
        settings.floorPlan = ViewerFloorPlanPreferences::fromJson(*floorPlan);
    }
    return settings;
}

Json ViewerSettings::toJson() const
{
    Json value = Json::object();
    // Raising kSchemaVersion widens what schemaVersionOf accepts, but the folder layout is read
    // for exactly 3, so that test has to change along with it.
    value["schemaVersion"] = kSchemaVersion;
    value["captureSort"] = jsonString(viewerEnumName(captureSort));
    value["autoPublishCloudEdits"] = autoPublishCloudEdits;
    value["cloudRefreshSeconds"] = cloudRefreshSeconds;
    value["compactProjectTree"] = compactProjectTree;
    value["showMeasurementUnits"] = showMeasurementUnits;
    value["imageExportFormat"] = jsonString(viewerEnumName(imageExportFormat));
    value["folderLayout"] = jsonString(viewerEnumName(folderLayout));
    value["floorPlan"] = floorPlan.toJson();
    return value;
}

} // namespace korvane
