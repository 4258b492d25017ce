/*
 * Chooses the source of a room's icon and paints it in one tint, with a child folder widget
 * standing in when the chosen source gives nothing. A single routine both decides and paints: a
 * paint event passes a painter, while the query and the folder placement pass null to learn the
 * result without drawing. The folder's visibility depends on that result, so a change in either
 * catalog must place the folder again as well as repaint. The last local SVG stays decoded between
 * these calls.
 */
#include "markers/room_icons/viewer_room_icon.h"

#include "base/failure.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_vector_picture.h"
#include "markers/icon_widgets/tarnel_icon.h"
#include "markers/room_icons/viewer_room_icon_catalog.h"
#include "markers/tarnel_icon_semantic_ids.h"
#include "markers/viewer_room_icon_names.h"

#include <QFile>
#include <QPainter>

#include <cmath>

// The room icon assets live in this static library; their registration must be asked for.
static void initRoomIconResources()
{
    // The macro declares a function at the scope where it is used, so it has to stay in a function
    // outside the korvane namespace to link.
    Q_INIT_RESOURCE(room_icons);
}

namespace korvane {

namespace {

constexpr char32_t kFolderOutlinedGlyph = 0xe2c7;

} // namespace

std::optional<QString> viewerRoomIconAsset(const QString &id)
{
    // The static initialiser runs the registration once, before the first asset is opened; the
    // comma expression only supplies a value to store.
    static const bool registered = (initRoomIconResources(), true);
    Q_UNUSED(registered);
    QFile asset(QStringLiteral(":/assets/icons/rooms/ic_room_%1.svg").arg(id));
    if (!asset.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(asset.readAll());
}

ViewerRoomIcon::ViewerRoomIcon(ViewerRoomIconOptions options, QWidget *parent)
    : TarnelCatalogArtworkWidget(parent)
    , m_options(std::move(options))
    , m_installed(m_options.installed ? m_options.installed : ViewerRoomIconCatalog::instance())
    , m_folder(nullptr)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(m_options.roomName);
    m_folder = new TarnelIcon(
        { .glyph = MaterialIcon{ kFolderOutlinedGlyph }, .size = m_options.size, .color = color() },
        this);
    // A newly installed set of icons is handled like a change of the icon catalog. Passing `this`
    // as context ends the connection with the widget.
    connect(m_installed, &ViewerRoomIconCatalog::changed, this, [this] { catalogChanged(); });
    // Rate-limited by the catalog, so every icon on screen may ask.
    m_installed->refresh();
    placeFolder();
}

ViewerRoomIcon::~ViewerRoomIcon() = default;

QSize ViewerRoomIcon::sizeHint() const
{
    // Rounded up so that a fractional size is not cut: 22.5 asks for 23.
    const int side = int(std::ceil(m_options.size));
    return { side, side };
}

QColor ViewerRoomIcon::color() const
{
    // A colour that is set but invalid counts as none and falls back to the theme.
    return m_options.color && m_options.color->isValid() ? *m_options.color
                                                         : themeOf(this).colorScheme.primary;
}

ViewerRoomIcon::Shown ViewerRoomIcon::shown()
{
    return draw(nullptr);
}

void ViewerRoomIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(&painter);
}

void ViewerRoomIcon::resizeEvent(QResizeEvent *event)
{
    TarnelCatalogArtworkWidget::resizeEvent(event);
    placeFolder();
}

void ViewerRoomIcon::catalogChanged()
{
    placeFolder();
    update();
}

void ViewerRoomIcon::placeFolder()
{
    m_folder->setGeometry(rect());
    // The dry run decides whether the child shows, so the folder never lies over a painted icon.
    // The paint event draws nothing itself for the folder case.
    m_folder->setVisible(draw(nullptr) == Shown::folder);
}

ViewerRoomIcon::Shown ViewerRoomIcon::draw(QPainter *painter)
{
    const qreal size = m_options.size;
    // The icon keeps its size and is centred in the widget: 24 in a 40 by 40 widget starts at (8,
    // 8).
    const QRectF square(QRectF(rect()).center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    const QColor tint = color();
    TarnelIconCatalogController *controller = catalog();
    if (!controller) {
        return drawLocal(painter, square, tint);
    }
    const QString roomName = m_options.roomName;
    // An unknown or generic key is treated as no key, which lets the room name lead the lookup.
    const std::optional<QString> key = m_options.iconKey && isViewerRoomIconKey(*m_options.iconKey)
            && !tarnelRoomIconIsGeneric(*m_options.iconKey)
        ? m_options.iconKey
        : std::nullopt;
    const QString nameId = tarnelRoomNameAlias(normalizedViewerRoomName(roomName));
    QStringList candidates{ tarnelRoomNameAlias(roomName) };
    // The normalised name is added as an alias only when a key leads; otherwise it is already the
    // main id.
    if (key) {
        candidates << nameId;
    }
    candidates << QStringLiteral("room.") + viewerRoomIconId(roomName);
    const TarnelIconResolution resolution =
        controller->resolve(key ? tarnelRoomIconSemanticId(*key) : nameId, candidates);
    switch (resolution.state) {
    case TarnelIconResolutionState::found:
        // Only a failed draw brings up the folder; each other outcome counts as the catalog's
        // icon.
        return drawArtwork(painter, *resolution.artwork, square, tint) == TarnelArtworkDraw::failed
            ? Shown::folder
            : Shown::catalog;
    // A catalog that answers without an icon ends the search here. Only the unavailable state goes
    // on to the local sources.
    case TarnelIconResolutionState::missing:
    case TarnelIconResolutionState::tombstoned:
        return Shown::folder;
    case TarnelIconResolutionState::unavailable:
        break;
    }
    return drawLocal(painter, square, tint);
}

ViewerRoomIcon::Shown ViewerRoomIcon::drawLocal(
    QPainter *painter, const QRectF &square, const QColor &tint)
{
    // The first source that has an SVG is final: if its text cannot be decoded the folder shows,
    // and later sources are not tried. A given SVG that fails the check is the exception, being
    // passed over as if absent.
    if (m_options.iconSvg && isSafeViewerRoomSvg(*m_options.iconSvg)) {
        return drawSvg(painter, *m_options.iconSvg, square, tint) ? Shown::givenSvg : Shown::folder;
    }
    if (const std::optional<QString> installed = m_installed->svgFor(m_options.roomName)) {
        return drawSvg(painter, *installed, square, tint) ? Shown::installedSvg : Shown::folder;
    }
    const std::optional<QString> asset = viewerRoomIconAsset(viewerRoomIconId(m_options.roomName));
    return asset && drawSvg(painter, *asset, square, tint) ? Shown::asset : Shown::folder;
}

bool ViewerRoomIcon::drawSvg(
    QPainter *painter, const QString &svg, const QRectF &square, const QColor &tint)
{
    // The text is remembered before decoding, so an SVG with a format error is not decoded again
    // at each repaint. The picture is then cleared, or the previous room's icon would be drawn for
    // the new text.
    if (svg != m_decodedSvg) {
        m_decodedSvg = svg;
        try {
            m_decoded = decodeTarnelIconPicture(svg);
        } catch (const FormatException &) {
            m_decoded.reset();
        }
    }
    if (!m_decoded) {
        return false;
    }
    // Without a painter the result still tells whether the SVG can be drawn.
    if (painter) {
        paintTintedTarnelIcon(*painter, *m_decoded, square, tint);
    }
    return true;
}

} // namespace korvane
