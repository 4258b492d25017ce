/*
 * Gives photos a colour identity taken from measurement numbers and works out which photo shows
 * which one. Text is turned into a number, the number into a hue, and the hue into light or dark
 * scheme colours. For a project, the links between floor-plan markers and photos are gathered from
 * all usable plans first, since one photo may be linked from several. Each photo is then settled
 * on its own: marker links outrank the context label, which outranks the names. A photo with links
 * never falls back to its names.
 */
#include "canvas/viewer_measurement_style.h"

#include "base/text.h"
#include "model/korvane_capture.h"
#include "model/korvane_space.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <map>

namespace korvane {

namespace {

// The golden angle: consecutive numbers get hues far apart. Number 0 has hue 205.
constexpr double kHueStep = 137.507764;
constexpr double kHueOffset = 205;
// The largest 31-bit value, which is also the largest result of labelHash, so both sources of a
// number share one upper bound.
constexpr qint64 kMaxNumber = 2147483647;

// Expects a hue from 0 up to 360 and the other two from 0 to 1. Hue 205, saturation 0.6, lightness
// 0.32: chroma is 0.384, sector 3.42 and x 0.224, so green takes x and blue takes chroma; adding
// the match of 0.128 gives the colour (33, 90, 131).
QColor fromHsl(double hue, double saturation, double lightness)
{
    const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
    const double sector = hue / 60;
    const double x = chroma * (1 - std::abs(std::fmod(sector, 2) - 1));
    double red = 0, green = 0, blue = 0;
    if (sector < 1) {
        red = chroma, green = x;
    } else if (sector < 2) {
        red = x, green = chroma;
    } else if (sector < 3) {
        green = chroma, blue = x;
    } else if (sector < 4) {
        green = x, blue = chroma;
    } else if (sector < 5) {
        red = x, blue = chroma;
    } else {
        red = chroma, blue = x;
    }
    const double match = lightness - chroma / 2;
    const auto channel = [match](double value) { return int(std::round((value + match) * 255)); };
    return QColor(channel(red), channel(green), channel(blue));
}

// "M" and a decimal integer with an optional sign; white space around the number is allowed.
std::optional<qint64> labelNumber(const QString &trimmedLabel)
{
    // Only a capital M counts here, so "m5" given straight to fromLabel is hashed, while fromName
    // rebuilds its label with a capital first.
    if (!trimmedLabel.startsWith(QLatin1Char('M'))) {
        return std::nullopt;
    }
    static const QRegularExpression s_integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString rest = trimmedText(trimmedLabel.mid(1));
    if (!s_integer.match(rest).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = rest.toLongLong(&ok);
    // Digits too many for 64 bits clear ok. Negative numbers pass, and hue() brings them back into
    // range.
    if (!ok || number > kMaxNumber) {
        return std::nullopt;
    }
    return number;
}

// Depends on the text alone, so a label keeps its colour from run to run. "ab" gives 97 * 31 + 98
// = 3105, and an empty text gives 0. The remainder is taken at each step, which keeps the product
// far from overflowing 64 bits.
qint64 labelHash(const QString &text)
{
    qint64 hash = 0;
    for (const QChar unit : text) {
        hash = (hash * 31 + unit.unicode()) % (qint64(1) << 31);
    }
    return hash;
}

} // namespace

double ViewerMeasurementStyle::hue() const
{
    // fmod keeps the sign of its first argument: number -2 gives -70.02, which the next line turns
    // into 289.98.
    const double hue = std::fmod(double(number) * kHueStep + kHueOffset, 360.0);
    return hue < 0 ? hue + 360 : hue;
}

QColor ViewerMeasurementStyle::accent(Brightness brightness) const
{
    // The accent is light on a dark scheme and dark on a light one; background() goes the opposite
    // way, so the two contrast when used together.
    return fromHsl(hue(), 0.6, brightness == Brightness::dark ? 0.75 : 0.32);
}

QColor ViewerMeasurementStyle::background(Brightness brightness) const
{
    return fromHsl(hue(), 0.58, brightness == Brightness::dark ? 0.2 : 0.92);
}

// The hash ignores letter case but the label keeps it, so "Door" and "door" share a hue and still
// compare as different styles.
ViewerMeasurementStyle ViewerMeasurementStyle::fromLabel(const QString &label)
{
    const QString trimmed = trimmedText(label);
    const std::optional<qint64> number = labelNumber(trimmed);
    return ViewerMeasurementStyle{ trimmed, number ? *number : labelHash(trimmed.toLower()) };
}

// The lookahead also stops the digits from being cut short: in "M12a" the pattern cannot settle
// for "1", because "2" is no separator.
std::optional<ViewerMeasurementStyle> ViewerMeasurementStyle::fromName(const QString &name)
{
    // An "m" at the start, its digits, then the end or a separator.
    static const QRegularExpression s_prefix(
        QStringLiteral("^\\s*m\\s*([0-9]+)(?=$|[\\s\u00B7:._/\\\\()\\[\\]\\-\u2013\u2014])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = s_prefix.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Leading zeros go so that "m 007" and "M7" give equal styles; the last digit stays, so "m00"
    // becomes "M0". A number above kMaxNumber still gets a style, through the hash in fromLabel.
    QString digits = match.captured(1);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
        digits.remove(0, 1);
    }
    return fromLabel(QLatin1Char('M') + digits);
}

namespace {

using Link = std::optional<ViewerMeasurementStyle>;
// For each photo: its links, keyed by floor-plan id and marker id joined by "/".
using LinksByPhoto = QHash<QString, std::map<QString, Link>>;

QString jsonText(const Json &object, const char *key)
{
    if (object.is_object()) {
        const auto found = object.find(key);
        if (found != object.end() && found->is_string()) {
            return QString::fromStdString(found->get<std::string>());
        }
    }
    return QString();
}

bool isPhoto(const KorvaneCapture &capture)
{
    return capture.kind == KorvaneCaptureKind::photo;
}

// Records links in two passes: first the projected markers with the photos the caller reports for
// them, then the photo-link symbols of the plan's own document.
void addPlanLinks(const QList<KorvaneCapture> &captures, const KorvaneCapture &plan,
    const QSet<QString> &duplicateIds, const FloorPlanMarkerLinks &links,
    LinksByPhoto &linksByPhoto)
{
    const QHash<QString, QStringList> linkedPhotos = links.anchorPhotoCaptureIds(captures, plan);
    const QList<ViewerTarnelDoor> markers = links.projectedMarkers(plan);
    QSet<QString> markerIds;
    for (const ViewerTarnelDoor &marker : markers) {
        markerIds.insert(marker.id());
        // Stays empty for markers of another kind. The empty link is recorded all the same,
        // because it must keep the photo plain.
        Link style;
        if (marker.kind() == ViewerTarnelAnchorKind::measure) {
            const QString label = jsonText(marker.json, "label");
            // Tried first so that "m 07 · kuhinja" becomes M7; the fallback gives every other
            // label a style too.
            style = ViewerMeasurementStyle::fromName(label);
            if (!style) {
                style = ViewerMeasurementStyle::fromLabel(label);
            }
        }
        for (const QString &photoId : linkedPhotos.value(marker.id())) {
            linksByPhoto[photoId][plan.id + QLatin1Char('/') + marker.id()] = style;
        }
    }

    for (const SketchMarker &marker : plan.document.markers) {
        // A marker already handled as projected is skipped, or its link would be overwritten here.
        if (marker.symbol != SketchMarkerSymbol::photoLink || markerIds.contains(marker.id)) {
            continue;
        }
        const Link style = ViewerMeasurementStyle::fromName(marker.label);
        // Unlike above, a symbol without a number leaves no link, so the photo can still get its
        // style from its context or names.
        if (!style) {
            continue;
        }
        for (const KorvaneCapture &photo : captures) {
            if (!isPhoto(photo) || photo.projectId != plan.projectId
                || duplicateIds.contains(photo.id)) {
                continue;
            }
            const std::optional<KorvaneFloorPlanContext> &context = photo.floorPlanContext;
            // The link may be stored on either side: the marker names the photo, or the photo's
            // context names this plan and marker.
            const bool isTarget = marker.targetCaptureId && *marker.targetCaptureId == photo.id;
            const bool isPlaced = context && context->floorPlanCaptureId == plan.id
                && context->anchorId && *context->anchorId == marker.id;
            if (isTarget || isPlaced) {
                linksByPhoto[photo.id][plan.id + QLatin1Char('/') + marker.id] = style;
            }
        }
    }
}

} // namespace

QHash<QString, ViewerMeasurementStyle> viewerMeasurementStyles(
    const QList<KorvaneCapture> &captures, const QList<KorvaneSpace> &spaces,
    const FloorPlanMarkerLinks &links)
{
    // Points into the caller's list, which must stay unchanged during the call. For a repeated id
    // the last capture wins.
    QHash<QString, const KorvaneCapture *> captureById;
    QSet<QString> duplicateIds;
    for (const KorvaneCapture &capture : captures) {
        if (captureById.contains(capture.id)) {
            duplicateIds.insert(capture.id);
        }
        captureById.insert(capture.id, &capture);
    }

    LinksByPhoto linksByPhoto;
    for (const KorvaneCapture &capture : captures) {
        if (capture.kind == KorvaneCaptureKind::floorPlan && !duplicateIds.contains(capture.id)) {
            addPlanLinks(captures, capture, duplicateIds, links, linksByPhoto);
        }
    }

    QHash<QString, const KorvaneSpace *> spaceById;
    for (const KorvaneSpace &space : spaces) {
        spaceById.insert(space.id, &space);
    }

    QHash<QString, ViewerMeasurementStyle> styles;
    for (const KorvaneCapture &photo : captures) {
        if (!isPhoto(photo) || duplicateIds.contains(photo.id)) {
            continue;
        }
        const auto photoLinks = linksByPhoto.constFind(photo.id);
        if (photoLinks != linksByPhoto.cend() && !photoLinks->empty()) {
            // One marker decides; several, or one without a style, leave the photo plain.
            if (photoLinks->size() == 1 && photoLinks->begin()->second) {
                styles.insert(photo.id, *photoLinks->begin()->second);
            }
            continue;
        }

        const std::optional<KorvaneFloorPlanContext> &context = photo.floorPlanContext;
        if (context && context->anchorId) {
            // Null when the plan is not among the captures; only then is the label kept in the
            // photo's context used.
            const KorvaneCapture *plan = captureById.value(context->floorPlanCaptureId);
            if (!plan) {
                if (const auto style =
                        ViewerMeasurementStyle::fromName(context->label.value_or(QString()))) {
                    styles.insert(photo.id, *style);
                    continue;
                }
            } else if (plan->kind == KorvaneCaptureKind::floorPlan
                && (plan->tarnelDoorPlan || !links.projectedMarkers(*plan).isEmpty())) {
                // The plan is here and has markers, yet none is linked to this photo, so its names
                // are not consulted.
                continue;
            }
        }

        QStringList names{ photo.displayPhotoName(), photo.roomName };
        if (photo.spaceId) {
            const KorvaneSpace *space = spaceById.value(*photo.spaceId);
            // A space counts only when it lies in the photo's own project and folder.
            if (space && space->projectId == photo.projectId && photo.folderId
                && space->folderId == *photo.folderId) {
                names << space->name;
            }
        }
        // The first name with a number wins: with "Front" and "M3 hall" the photo gets M3.
        for (const QString &name : names) {
            if (const auto style = ViewerMeasurementStyle::fromName(name)) {
                styles.insert(photo.id, *style);
                break;
            }
        }
    }
    return styles;
}

} // namespace korvane
