#pragma once

#include <QObject>

class QRectF;

namespace korvane {

class SketchCanvas;
struct MaterialIcon;

// What drawing a catalog icon picture came to.
enum class TarnelIconPaintResult {
    painted, // the catalog picture was drawn
    tombstoned, // the catalog withdrew the icon; nothing is drawn
    pending, // the picture is still being prepared
    missing, // the catalog has no artwork for the icon (or it is no Material icon)
    failed, // preparing the picture failed, the cache is gone or the rectangle is unusable
};

// The icon catalog's cache of decoded icon pictures, as the document painter uses it. The
// icon catalog implements it; the painter only asks it to draw a Material icon and falls back
// to the font's own glyph unless the answer is painted or tombstoned. `changed` tells the
// screens that hold painters to repaint (a picture became ready, or the catalog changed).
class TarnelIconPictureCache : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Draws the catalog picture of `icon` in black, scaled uniformly to fit `rect` and
    // centred in it, when there is one.
    virtual TarnelIconPaintResult paintMaterial(
        SketchCanvas &canvas, const MaterialIcon &icon, const QRectF &rect) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace korvane
