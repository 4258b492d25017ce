#pragma once

#include "markers/icon_widgets/tarnel_catalog_artwork_widget.h"

#include <QColor>
#include <QStringList>

namespace korvane {

// A catalog icon of a semantic id (with aliases) at 23 px: the catalog's artwork in `color`, an
// empty square when the catalog withdrew it, else `fallback`, which it owns and shows in its
// place.
class TarnelCatalogIcon : public TarnelCatalogArtworkWidget
{
public:
    static inline constexpr qreal kSize = 23;

    TarnelCatalogIcon(QString semanticId, QStringList aliases, QColor color, QWidget *fallback,
        QWidget *parent = nullptr, qreal size = kSize);

    const QString &semanticId() const { return m_semanticId; }
    const QStringList &aliases() const { return m_aliases; }
    QWidget *fallback() const { return m_fallback; }

    enum class Shown { artwork, empty, fallback };
    Shown shown();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void catalogChanged() override;

private:
    Shown draw(QPainter *painter);
    void placeFallback();

    QString m_semanticId;
    QStringList m_aliases;
    QColor m_color;
    qreal m_size;
    QWidget *m_fallback;
};

} // namespace korvane
