#pragma once

#include "look/viewer_downward_menu.h"
#include "look/viewer_popup_menu_button.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvane {

// One entry of the export menu: its value (the entry's key is "export-menu-" + value), an icon
// and the label, 48 high.
ViewerMenuEntry exportMenuItem(const QString &value, const QString &label, char16_t icon);

// "png", "jpg", "crop", "print", "pdf", and while a package is open a 16-high divider and
// "project".
QList<ViewerMenuEntry> exportMenuEntries(bool packageOpen);

// The export button of the workspace top bar ("viewer-export-menu", "Izvozi"): a 48 × 48
// relief surface with the share icon. `isBusy` is asked when the menu opens and when a choice
// arrives (a choice made while busy is ignored); `chosen` gets the entry's value.
class ViewerExportMenuButton : public ViewerPopupMenuButton
{
public:
    ViewerExportMenuButton(std::function<bool()> packageOpen, std::function<bool()> isBusy,
        std::function<void(const QString &value)> chosen, QWidget *parent = nullptr);

    // Follows the page's busy flag.
    void refresh();

private:
    std::function<bool()> m_isBusy;
};

// Turns a menu choice into the page's action: "png", "jpg" and "pdf" export the shown photo,
// "crop" its zoomed view in the quick export format, "project" starts the project export with
// its dialog and "print" prints the view.
struct ExportMenuActions
{
    std::function<void(const QString &format, bool viewportOnly)> exportCurrent;
    std::function<QString()> imageExportFormat; // "png" or "jpg"
    std::function<void()> exportProject;
    std::function<void()> printViewport; // none: the print entry does nothing
};
void runExportMenuChoice(const QString &value, const ExportMenuActions &actions);

} // namespace korvane
