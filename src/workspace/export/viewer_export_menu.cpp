/*
 * Builds the export button's face and menu, and maps a chosen value to a page action. The value
 * strings tie the two ends together: exportMenuEntries puts them into the entries, the button
 * passes the picked one on unchanged, and runExportMenuChoice compares against the same literals,
 * so a new entry needs a branch there or choosing it does nothing.
 */
#include "workspace/export/viewer_export_menu.h"

#include "look/material_icons.h"
#include "look/tarnel_decoration.h"
#include "look/viewer_tarnel_surface.h"
#include "workspace/export/export_glyphs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kFaceSide = 48;
constexpr qreal kFaceIcon = 21;

QWidget *buildFace()
{
    auto *surface = new ViewerTarnelSurface;
    surface->setElevation(ViewerTarnelElevation::relief);
    surface->setRadius(12);
    surface->setFixedSize(kFaceSide, kFaceSide);
    auto *icon = new QLabel(QString(QChar(exportGlyphs::iosShare)));
    icon->setFont(materialIconFont(kFaceIcon));
    icon->setAlignment(Qt::AlignCenter);
    // Makes the surface, not the glyph's label, the target of the pointer.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->setChild(icon);
    return surface;
}

} // namespace

ViewerMenuEntry exportMenuItem(const QString &value, const QString &label, char16_t icon)
{
    return { .value = value, .text = label, .enabled = true, .height = 48, .icon = icon };
}

QList<ViewerMenuEntry> exportMenuEntries(bool packageOpen)
{
    QList<ViewerMenuEntry> entries = {
        exportMenuItem(QStringLiteral("png"), QStringLiteral("Fotografija PNG · brez izgub"),
            exportGlyphs::image),
        exportMenuItem(QStringLiteral("jpg"), QStringLiteral("Fotografija JPG · manjša datoteka"),
            exportGlyphs::image),
        exportMenuItem(QStringLiteral("crop"), QStringLiteral("Trenutni približani pogled"),
            exportGlyphs::crop),
        exportMenuItem(
            QStringLiteral("print"), QStringLiteral("Natisni vidni pogled"), exportGlyphs::print),
        exportMenuItem(
            QStringLiteral("pdf"), QStringLiteral("Fotografija v PDF"), exportGlyphs::pictureAsPdf),
    };
    if (packageOpen) {
        // The divider: an empty entry that takes no focus and no choice.
        entries.append({ .value = QVariant(), .text = QString(), .enabled = false, .height = 16 });
        entries.append(exportMenuItem(QStringLiteral("project"),
            QStringLiteral("Izbrane fotografije in projektno poročilo"),
            exportGlyphs::collections));
    }
    return entries;
}

ViewerExportMenuButton::ViewerExportMenuButton(std::function<bool()> packageOpen,
    std::function<bool()> isBusy, std::function<void(const QString &value)> chosen, QWidget *parent)
    : ViewerPopupMenuButton({}, parent)
    , m_isBusy(std::move(isBusy))
{
    setObjectName(QStringLiteral("viewer-export-menu"));
    setMenuTooltip(QStringLiteral("Izvozi"));
    setTrigger(buildFace());
    // Asks for the package each time the builder runs, so the list follows the page's present
    // state and not that at construction; an empty function counts as no open package.
    setItemBuilder([packageOpen = std::move(packageOpen)] {
        return exportMenuEntries(packageOpen && packageOpen());
    });
    connect(this, &ViewerPopupMenuButton::selected, this,
        [this, chosen = std::move(chosen)](const QVariant &value) {
            // The divider's empty QVariant is invalid and stops here. The busy flag is asked again
            // because an export can start while the menu is open.
            if (!value.isValid() || (m_isBusy && m_isBusy()) || !chosen) {
                return;
            }
            chosen(value.toString());
        });
    refresh();
}

void ViewerExportMenuButton::refresh()
{
    // Reads the flag once and does not watch it, so the page has to call this after each change;
    // without `isBusy` the button stays enabled.
    setMenuEnabled(!(m_isBusy && m_isBusy()));
}

void runExportMenuChoice(const QString &value, const ExportMenuActions &actions)
{
    if (value == QStringLiteral("png") || value == QStringLiteral("jpg")
        || value == QStringLiteral("pdf")) {
        if (actions.exportCurrent) {
            actions.exportCurrent(value, false);
        }
    } else if (value == QStringLiteral("crop")) {
        // The format comes from the page's callback, or is "png" without one; `true` limits the
        // export to the view. With "jpg" set, this calls exportCurrent("jpg", true), whereas the
        // "jpg" entry passes false.
        if (actions.exportCurrent) {
            actions.exportCurrent(
                actions.imageExportFormat ? actions.imageExportFormat() : QStringLiteral("png"),
                true);
        }
    } else if (value == QStringLiteral("project")) {
        if (actions.exportProject) {
            actions.exportProject();
        }
    } else if (value == QStringLiteral("print") && actions.printViewport) {
        actions.printViewport();
    }
}

} // namespace korvane
