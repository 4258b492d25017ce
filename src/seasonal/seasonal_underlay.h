#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QRegion>

#include <functional>

class QPainter;
class QWidget;

namespace korvane {

// What lies below a decoration's layers in their window, kept so that a frame of the layers
// can be put into the window over it without painting the widgets below again.
//
// A widget that is not opaque makes Qt paint every widget below it again for each of its
// frames: under the sky's band that is the page's top bar with its shadows, buttons and text,
// fifteen times a second, though none of them changed. Qt still paints the layers whenever
// anything below them changes, and then paints what lies below first: at the start of the
// lowest layer's paint event the window's backing store holds exactly what lies below, within
// the event's region, and `keep` copies it. `compose` then copies it back into the backing
// store, paints the frame over it as the layers' paint events would and shows that part of the
// window. Where the copy could be stale or wrong it composes nothing and the caller updates the
// layers as usual: before the layers were first painted whole, after they moved in the window
// or the backing store changed, on a fractional device scale, with a widget stacked above them,
// when the layers are clipped, hidden or the window is not exposed, when a native window lies
// between them and the window, and when the window is not drawn in raster images.
class SeasonalUnderlay : public QObject
{
public:
    // `bottom` is the lowest of the layers composed, `top` the highest (the same widget for one
    // layer); they are siblings with nothing between them, and cover `bottom`'s rectangle.
    SeasonalUnderlay(QWidget *bottom, QWidget *top);

    // From `bottom`'s paint event, before it paints: the window holds what lies below within
    // `area` (the event's region, in `bottom`'s coordinates).
    void keep(const QRegion &area);
    // Puts a frame, painted by `paint` in `bottom`'s coordinates over what it kept, into the
    // window and shows it. False, having drawn nothing, where it cannot.
    bool compose(const std::function<void(QPainter &)> &paint);
    // The same within `parts` of `bottom` alone, where the frame changed: `paint` paints once
    // for each part, clipped to it, and is told the part, so that it can leave out what lies
    // elsewhere. Parts may overlap (`joined` makes them apart).
    bool compose(
        const QList<QRect> &parts, const std::function<void(QPainter &, const QRect &part)> &paint);
    // `parts` with those that overlap joined into their bounding rectangles until none does:
    // each part then holds whole what lay in the parts it joined.
    static QList<QRect> joined(QList<QRect> parts);
    // Whether `compose` could put a frame into the window now.
    bool canCompose() const;
    // The layers' own still bottom (a scene's sky and ground), painted by `paint` over what lies
    // below and kept with it: composed parts start from it, and the frames they paint leave it
    // out. `baseChanged` tells that it looks otherwise, within `area` of `bottom` or everywhere.
    // `paint` is told the area of `bottom` it is painted for (clipped to it), so that it can
    // leave out what lies elsewhere.
    void setBase(std::function<void(QPainter &, const QRect &area)> paint);
    void baseChanged(const QRect &area = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where the kept pixels lie in the window's backing store.
    struct Placement
    {
        QPoint origin; // `bottom`'s top left in the window
        QSize size; // `bottom`'s
        int scale = 0; // device pixels per unit
        QSize storeSize;
        QImage::Format format = QImage::Format_Invalid;

        bool operator==(const Placement &) const = default;
    };

    // The placement in the backing store `device` now; a scale of 0 where it cannot be kept.
    Placement placementIn(const QPaintDevice *device) const;
    bool coveredFromAbove() const;
    bool shownWhole(const QWidget *window) const;
    // Paints `paint` into `image` within `deviceArea`, clipped as Qt clips a paint event.
    void paintInto(QImage &image, const QRect &deviceArea, QPoint origin,
        const std::function<void(QPainter &)> &paint) const;
    // What each composed part starts from: what lies below, with the base over it.
    const QImage &start();

    QWidget *m_bottom;
    QWidget *m_top;
    Placement m_placement;
    QImage m_pixels; // `bottom`'s rectangle in device pixels
    QRegion m_kept; // in `bottom`'s coordinates
    std::function<void(QPainter &, const QRect &area)> m_base;
    QImage m_withBase; // m_pixels with the base over them
    // Where m_withBase is stale, in `bottom`'s coordinates; everywhere while it is not kept.
    QRegion m_baseStale;
    bool m_baseKept = false;
};

} // namespace korvane
