/*
 * Holds a theme as plain values: general colours, text styles and a record of defaults for each
 * kind of component. ThemeData contains the records by value, so a copied theme can be changed
 * without touching the first. Nothing here resolves or derives a value: a QColor starts invalid
 * and an optional style starts empty, and they stay so until a builder fills them. The defaulted
 * comparisons cover each member, so a new field takes part in equality by itself, provided its
 * type can be compared.
 */
#pragma once

#include "look/color_scheme.h"
#include "look/lumeral_tokens.h"
#include "look/text_style.h"

#include <QColor>
#include <QMarginsF>

#include <optional>

namespace korvane {

// A border side; width 0 means none.
struct Side
{
    QColor color;
    qreal width = 0;

    // Compares the colour too: two sides of width 0 with different colours are unequal although
    // neither is a border.
    bool operator==(const Side &) const = default;
};

struct IconThemeData
{
    qreal size = 18;
    QColor color;
    bool operator==(const IconThemeData &) const = default;
};

// Filled, outlined and text buttons share one record; unused colours stay invalid.
struct ButtonThemeData
{
    QColor background;
    QColor foreground;
    QColor disabledBackground;
    QColor disabledForeground;
    Side side;
    // Kept beside the normal side, not in place of it; the record does not choose between the two.
    Side highContrastSide;
    QColor overlay; // drawn over the button while pressed or hovered
    // The opacities are separate from the colour so that one overlay serves both states. Both
    // start at 0, which is fully transparent.
    qreal pressedOverlayOpacity = 0;
    qreal hoveredOverlayOpacity = 0;
    qreal minimumHeight = 48;
    qreal paddingHorizontal = 12;
    qreal paddingVertical = 8;
    qreal radius = 8;
    // Empty is not the same as a default TextStyle, which already has size 14 and weight 400.
    std::optional<TextStyle> textStyle;
    bool operator==(const ButtonThemeData &) const = default;
};

struct IconButtonThemeData
{
    QColor foreground, background, hover;
    qreal radius = 12;
    Side side;
    bool operator==(const IconButtonThemeData &) const = default;
};

// `filled` starts true while `fillColor` starts invalid, so a builder that leaves fields filled
// has to supply the colour as well.
struct InputDecorationThemeData
{
    bool filled = true;
    bool dense = false;
    bool collapsed = false;
    bool alignLabelWithHint = false;
    QColor fillColor;
    std::optional<TextStyle> labelStyle, hintStyle;
    qreal paddingHorizontal = 12;
    qreal paddingVertical = 8;
    qreal minimumHeight = 0;
    qreal radius = 8;
    // Each state has its own side, starting at width 0. None falls back to another within the
    // record, so a state left unset has no border.
    Side enabledBorder, disabledBorder, focusedBorder, errorBorder, focusedErrorBorder;
    bool operator==(const InputDecorationThemeData &) const = default;
};

struct CardThemeData
{
    QColor color;
    qreal elevation = 0;
    QColor shadowColor;
    qreal radius = 12;
    Side side;
    qreal margin = 0;
    bool clipAntiAlias = false;
    bool operator==(const CardThemeData &) const = default;
};

struct DialogThemeData
{
    QColor background;
    qreal elevation = 0;
    QColor shadowColor;
    qreal radius = 16;
    Side side;
    std::optional<TextStyle> titleStyle, contentStyle;
    QColor barrierColor;
    bool operator==(const DialogThemeData &) const = default;
};

struct ChipThemeData
{
    QColor background, disabledBackground, selected;
    qreal paddingHorizontal = 8;
    qreal paddingVertical = 4;
    Side side;
    qreal radius = 8;
    std::optional<TextStyle> labelStyle, selectedLabelStyle;
    bool operator==(const ChipThemeData &) const = default;
};

// Carries colours but no text style, unlike the chip, dialog and menu records.
struct ListTileThemeData
{
    qreal radius = 0;
    QColor selectedColor, iconColor, textColor, selectedTileColor;
    qreal paddingHorizontal = 16;
    qreal paddingVertical = 0;
    qreal horizontalTitleGap = 16;
    qreal minVerticalPadding = 4;
    bool operator==(const ListTileThemeData &) const = default;
};

// Popup menus, menus and dropdown menus.
struct MenuThemeData
{
    QColor background;
    qreal radius = 16;
    Side side;
    qreal verticalPadding = 8;
    // Menus start raised, whereas the card, dialog and bottom sheet records start at elevation 0.
    qreal elevation = 8;
    QColor shadowColor;
    std::optional<TextStyle> textStyle;
    bool operator==(const MenuThemeData &) const = default;
};

struct SnackBarThemeData
{
    QColor background, actionText;
    std::optional<TextStyle> contentStyle;
    qreal radius = 16;
    Side side;
    qreal inset = 16;
    bool operator==(const SnackBarThemeData &) const = default;
};

// Background and elevation come in an ordinary and a modal form; shadow colour, radius and side
// serve both.
struct BottomSheetThemeData
{
    QColor background, modalBackground, shadowColor, dragHandle;
    qreal elevation = 0;
    qreal modalElevation = 0;
    qreal topRadius = 24;
    Side side;
    bool operator==(const BottomSheetThemeData &) const = default;
};

struct TooltipThemeData
{
    QColor background;
    qreal radius = 10;
    std::optional<TextStyle> textStyle;
    // Zero means no delay.
    int waitMilliseconds = 0;
    bool operator==(const TooltipThemeData &) const = default;
};

// Checkbox, radio and switch colours by selection state.
struct SelectionControlsThemeData
{
    QColor checkboxSelectedFill; // unselected: none
    qreal checkboxRadius = 4;
    Side checkboxSide;
    QColor radioSelected, radioUnselected;
    QColor switchThumbSelected, switchThumbUnselected;
    QColor switchTrackSelected, switchTrackUnselected;
    bool operator==(const SelectionControlsThemeData &) const = default;
};

struct TabBarThemeData
{
    QColor indicator;
    std::optional<TextStyle> selectedLabelStyle, labelStyle;
    bool operator==(const TabBarThemeData &) const = default;
};

struct AppBarThemeData
{
    QColor background, foreground;
    std::optional<TextStyle> titleStyle;
    bool operator==(const AppBarThemeData &) const = default;
};

// A theme: colour scheme, text theme, state colours and the component defaults. Built by
// `LumeralTheme::forMode` and, on top of it, `buildViewerTarnelTheme`.
struct ThemeData
{
    Brightness brightness = Brightness::light;
    ColorScheme colorScheme;
    TextTheme textTheme;
    bool highContrast = false;

    QColor scaffoldBackground;
    QColor canvasColor;
    QColor dividerColor;
    QColor focusColor, hoverColor, highlightColor, splashColor;
    IconThemeData iconTheme, primaryIconTheme;
    QColor textSelectionCursor, textSelection;

    // Shared values of the component defaults.
    QColor disabledBackground, disabledForeground, fillColor;

    // These records hold copies of their colours. Changing a shared value above once they are
    // filled does not reach them.
    ButtonThemeData filledButton, outlinedButton, textButton;
    IconButtonThemeData iconButton;
    InputDecorationThemeData inputDecoration;
    CardThemeData card;
    DialogThemeData dialog;
    ChipThemeData chip;
    ListTileThemeData listTile;
    // Two separate records of one type; a change to one leaves the other as it was.
    MenuThemeData popupMenu, menu;
    SnackBarThemeData snackBar;
    BottomSheetThemeData bottomSheet;
    TooltipThemeData tooltip;
    SelectionControlsThemeData selectionControls;
    TabBarThemeData tabBar;
    AppBarThemeData appBar;
    // Has a colour of its own, independent of `dividerColor`, so a change of divider colour may
    // concern both.
    Side divider;
    QColor progressIndicator, progressTrack;

    LumeralExtensions extensions;

    // Reads `brightness` alone, while ViewerTarnelColors::isDark asks `colorScheme`. Whoever
    // builds a theme must set the two in agreement, or parts of the interface would disagree about
    // being dark.
    bool isDark() const { return brightness == Brightness::dark; }
    // QColor equality also looks at how a colour is specified, so the same shade given as RGB and
    // as HSV counts as a difference.
    bool operator==(const ThemeData &) const = default;
};

} // namespace korvane
