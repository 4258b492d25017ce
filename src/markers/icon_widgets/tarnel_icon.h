#pragma once

#include "canvas/material_icon.h"
#include "markers/icon_widgets/tarnel_catalog_artwork_widget.h"

#include <QColor>

#include <optional>

namespace korvane {

// The settings of an icon: a glyph of an icon font, optionally a catalog id for it.
struct TarnelIconOptions
{
    std::optional<MaterialIcon> glyph{};
    std::optional<qreal> size{}; // else the theme's icon size, else 24
    std::optional<QColor> color{}; // else the theme's icon colour, else opaque black
    QString semanticLabel{};
    std::optional<QString> semanticId{};
    bool matchTextDirection = false; // mirrored under a right-to-left layout
};

// The app's icon: the catalog's artwork for the glyph (its semantic id first, then its Material
// id "material.<code point>") in the icon's colour, else the font glyph. A glyph the catalog
// withdrew leaves an empty square that still carries the label. Repaints when the catalog changes.
class TarnelIcon : public TarnelCatalogArtworkWidget
{
public:
    explicit TarnelIcon(TarnelIconOptions options, QWidget *parent = nullptr);

    const TarnelIconOptions &options() const { return m_options; }
    qreal iconSize() const;
    QColor iconColor() const;

    // Turns the drawing about its centre (1 is a full turn); the expansion chevron uses it.
    void setTurns(qreal turns);
    qreal turns() const { return m_turns; }

    // What the icon draws now, for tests and accessibility.
    enum class Shown { glyph, artwork, empty, nothing };
    Shown shown();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Shown draw(QPainter *painter);
    bool mirrored() const;

    TarnelIconOptions m_options;
    qreal m_turns = 0;
};

// Draws a glyph of an icon font centred in `box`; the Material font when the glyph is of it.
void paintTarnelIconGlyph(QPainter &painter, const QRectF &box, const MaterialIcon &glyph,
    qreal size, const QColor &color);

} // namespace korvane
