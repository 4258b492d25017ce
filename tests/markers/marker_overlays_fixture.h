#pragma once

#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/overlays/tarnel_overlay_vector_pictures.h"
#include "model/tarnel_room_anchor.h"
#include "model/tarnel_text_notes.h"
#include "model/viewer_tarnel_door_plan.h"

#include <QImage>
#include <QSvgRenderer>

#include <initializer_list>
#include <memory>

namespace korvane::testing {

struct CatalogIcon;

// Black on the left half of its box, so a turn shows where the black went.
inline const char *const kLeftHalfSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
    R"(<rect x="0" y="0" width="5" height="10" fill="#000000"/></svg>)";

Json markerJson(const char *id, const char *kind, double x, double y, double sizeFraction = 0.05);
ViewerTarnelDoor marker(
    const char *id, const char *kind, double x, double y, double sizeFraction = 0.05);
TarnelRoomAnchor roomAnchor(
    const char *id, const char *name = "Soba", int number = 1, double x = 0.5, double y = 0.5);
TarnelTextNote note(const char *id, const char *text,
    std::initializer_list<const char *> visibleIn = { "viewer" }, double x = 0.1, double y = 0.1);
std::optional<TarnelTextNotes> notes(const QList<TarnelTextNote> &items);

QImage blankImage(const QSize &size);
int maxChannelDifference(const QImage &a, const QImage &b);
QImage paintedPicture(const TarnelRecordedOverlayPicture &picture, const QSize &size);

// A controller with the catalog of `icons` and `tombstones` installed.
std::unique_ptr<TarnelIconCatalogController> installedCatalog(
    const QList<CatalogIcon> &icons, const QStringList &tombstones);

// Counts what an overlay preparation decodes and frees; refuses to decode `refuse`.
struct DecodeCounter
{
    int decoded = 0;
    int freed = 0;
    QByteArray refuse;

    TarnelSvgDecoder decoder()
    {
        return [this](const QByteArray &svg) -> std::shared_ptr<QSvgRenderer> {
            if (svg == refuse) {
                return nullptr;
            }
            ++decoded;
            return std::shared_ptr<QSvgRenderer>(
                new QSvgRenderer(svg), [this](QSvgRenderer *renderer) {
                    ++freed;
                    delete renderer;
                });
        };
    }
};

} // namespace korvane::testing
