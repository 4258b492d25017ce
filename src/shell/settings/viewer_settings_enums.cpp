/*
 * Translates the settings enumerations to text and back. Each has one constant table of values and
 * names, and the tableOf overloads pick the table by argument type, so the same templates serve
 * all four in both directions. A name made from a value leads back to that value as long as the
 * names within a table differ. The labels at the end stand apart from the tables and can be
 * reworded without changing the stored names.
 */
#include "shell/settings/viewer_settings_enums.h"

#include <array>
#include <utility>

namespace korvane {

namespace {

// One table per enumeration: its name and every value with its name, in declaration order.
template <typename Enum, std::size_t count>
struct EnumTable
{
    const char16_t *typeName;
    // `count` must match the entries: too many do not compile, and too few leave trailing pairs
    // with the value 0 and a null name.
    std::array<std::pair<Enum, const char16_t *>, count> values;
};

// These names are what a settings file holds, so after renaming one, files with the old name no
// longer match it.
constexpr EnumTable<ViewerCaptureSort, 5> s_captureSorts{ u"ViewerCaptureSort",
    { { { ViewerCaptureSort::packageOrder, u"packageOrder" },
        { ViewerCaptureSort::capturedNewestFirst, u"capturedNewestFirst" },
        { ViewerCaptureSort::capturedOldestFirst, u"capturedOldestFirst" },
        { ViewerCaptureSort::nameAscending, u"nameAscending" },
        { ViewerCaptureSort::nameDescending, u"nameDescending" } } } };

constexpr EnumTable<ViewerImageExportFormat, 2> s_exportFormats{ u"ViewerImageExportFormat",
    { { { ViewerImageExportFormat::png, u"png" }, { ViewerImageExportFormat::jpg, u"jpg" } } } };

constexpr EnumTable<ViewerFolderLayout, 2> s_folderLayouts{
    u"ViewerFolderLayout",
    { { { ViewerFolderLayout::sections, u"sections" }, { ViewerFolderLayout::cards, u"cards" } } }
};

constexpr EnumTable<ViewerFloorPlanCorner, 4> s_corners{ u"ViewerFloorPlanCorner",
    { { { ViewerFloorPlanCorner::topLeft, u"topLeft" },
        { ViewerFloorPlanCorner::topRight, u"topRight" },
        { ViewerFloorPlanCorner::bottomLeft, u"bottomLeft" },
        { ViewerFloorPlanCorner::bottomRight, u"bottomRight" } } } };

// Only the argument's type counts; its value is ignored. The overloads must stand above the
// templates that call them: they lie in an unnamed namespace, where argument-dependent lookup
// would not find ones declared later.
const auto &tableOf(ViewerCaptureSort)
{
    return s_captureSorts;
}
const auto &tableOf(ViewerImageExportFormat)
{
    return s_exportFormats;
}
const auto &tableOf(ViewerFolderLayout)
{
    return s_folderLayouts;
}
const auto &tableOf(ViewerFloorPlanCorner)
{
    return s_corners;
}

template <typename Enum>
QString nameIn(Enum value)
{
    for (const auto &[candidate, name] : tableOf(value).values) {
        if (candidate == value) {
            return QString::fromUtf16(name);
        }
    }
    // Reached when a value was added to the enumeration but not to its table, or was cast from a
    // number outside it. Debug builds stop here; with assertions off the empty string is returned.
    Q_ASSERT_X(false, "viewerEnumName", "a value missing from its table");
    return QString();
}

template <typename Enum>
QString descriptionIn(Enum value)
{
    return QString::fromUtf16(tableOf(value).typeName) + u'.' + nameIn(value);
}

} // namespace

QString viewerEnumName(ViewerCaptureSort value)
{
    return nameIn(value);
}
QString viewerEnumName(ViewerImageExportFormat value)
{
    return nameIn(value);
}
QString viewerEnumName(ViewerFolderLayout value)
{
    return nameIn(value);
}
QString viewerEnumName(ViewerFloorPlanCorner value)
{
    return nameIn(value);
}

QString viewerEnumDescription(ViewerCaptureSort value)
{
    return descriptionIn(value);
}
QString viewerEnumDescription(ViewerImageExportFormat value)
{
    return descriptionIn(value);
}
QString viewerEnumDescription(ViewerFolderLayout value)
{
    return descriptionIn(value);
}
QString viewerEnumDescription(ViewerFloorPlanCorner value)
{
    return descriptionIn(value);
}

template <typename Enum>
std::optional<Enum> viewerEnumFromName(const QString &name)
{
    // Enum{} serves only to pick the table. The match is case-sensitive: "cards" gives
    // ViewerFolderLayout::cards, "Cards" gives none.
    for (const auto &[value, valueName] : tableOf(Enum{}).values) {
        if (name == QString::fromUtf16(valueName)) {
            return value;
        }
    }
    return std::nullopt;
}

// The template's body is only in this file, so each enumeration needs its line here; without it a
// caller elsewhere does not link.
template std::optional<ViewerCaptureSort> viewerEnumFromName(const QString &);
template std::optional<ViewerImageExportFormat> viewerEnumFromName(const QString &);
template std::optional<ViewerFolderLayout> viewerEnumFromName(const QString &);
template std::optional<ViewerFloorPlanCorner> viewerEnumFromName(const QString &);

QString viewerCaptureSortLabel(ViewerCaptureSort value)
{
    // There is no default case, so compilers that check switches can warn when a new value lacks a
    // label. The empty string after the switch covers numbers outside the enumeration.
    switch (value) {
    case ViewerCaptureSort::packageOrder:
        return QStringLiteral("Struktura projekta");
    case ViewerCaptureSort::capturedNewestFirst:
        return QStringLiteral("Čas zajema · najnovejše najprej");
    case ViewerCaptureSort::capturedOldestFirst:
        return QStringLiteral("Čas zajema · najstarejše najprej");
    case ViewerCaptureSort::nameAscending:
        return QStringLiteral("Ime · A–Ž");
    case ViewerCaptureSort::nameDescending:
        return QStringLiteral("Ime · Ž–A");
    }
    return QString();
}

QString viewerImageExportFormatLabel(ViewerImageExportFormat value)
{
    switch (value) {
    case ViewerImageExportFormat::png:
        return QStringLiteral("PNG · brez izgub");
    case ViewerImageExportFormat::jpg:
        return QStringLiteral("JPG · manjša datoteka");
    }
    return QString();
}

} // namespace korvane
