#pragma once

#include "markers/icon_widgets/tarnel_catalog_artwork_widget.h"

#include <QColor>

#include <memory>
#include <optional>

namespace korvane {

class TarnelIcon;
class ViewerRoomIconCatalog;
struct TarnelIconVectorPicture;

struct ViewerRoomIconOptions
{
    QString roomName;
    qreal size = 24;
    std::optional<QColor> color; // else the theme's primary colour
    std::optional<QString> iconSvg; // the sibling program's SVG given with the room
    std::optional<QString> iconKey; // the room icon key given with the room
    // The sibling program's installed icons; none means the app's one catalog.
    ViewerRoomIconCatalog *installed = nullptr;
};

// The icon of a room, folder or space, from the first source that has one: the icon catalog
// (and while a catalog is installed, nothing else but the folder glyph), the SVG given with the
// room, the sibling program's installed room icons, the app's own room icon asset, the folder
// glyph. Every source is drawn as one colour.
class ViewerRoomIcon : public TarnelCatalogArtworkWidget
{
public:
    explicit ViewerRoomIcon(ViewerRoomIconOptions options, QWidget *parent = nullptr);
    ~ViewerRoomIcon() override;

    enum class Shown { catalog, givenSvg, installedSvg, asset, folder };
    Shown shown();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void catalogChanged() override;

private:
    Shown draw(QPainter *painter);
    Shown drawLocal(QPainter *painter, const QRectF &square, const QColor &color);
    bool drawSvg(QPainter *painter, const QString &svg, const QRectF &square, const QColor &color);
    void placeFolder();
    QColor color() const;

    ViewerRoomIconOptions m_options;
    ViewerRoomIconCatalog *m_installed;
    TarnelIcon *m_folder;
    // The last local SVG decoded, kept so that repaints do not decode it again.
    QString m_decodedSvg;
    std::shared_ptr<const TarnelIconVectorPicture> m_decoded;
};

// The app's own room icon asset of a room icon id ("assets/icons/rooms/ic_room_<id>.svg").
std::optional<QString> viewerRoomIconAsset(const QString &id);

} // namespace korvane
