#pragma once

#include "seasonal/seasonal_frames.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace korvane {

class SeasonalAnimation;
class SeasonalLayer;

// The snow of one card while a decoration scope is above it: the amount of snow, the spray
// when the pointer shakes it off, and the bird's visits, each an animation of its own driving
// one layer. The cap lies over the card; the mound, the spray and the bird reach beyond it, so
// they lie over the content the card scrolls in. Motion runs only while the scope is active and
// animated and the card is shown; otherwise the snow lies full and still. Owned by the card's
// wrapper.
class AccumulatingCardSnow : public QObject
{
public:
    // The delays before a bird's visit, first after a reset and every later one.
    static constexpr qint64 firstBirdMs = 30'000;
    static constexpr qint64 laterBirdMs = 90'000;
    static constexpr qint64 firstPreviewBirdMs = 5'000;
    static constexpr qint64 laterPreviewBirdMs = 20'000;
    static constexpr qint64 growMs = 15'000;
    static constexpr qint64 regrowMs = 12'000;
    static constexpr qint64 shakeMs = 180;
    static constexpr qint64 sprayMs = 1'100;
    static constexpr qint64 visitMs = 8'000;
    static constexpr qreal startingSnow = 0.78;

    AccumulatingCardSnow(QWidget *card, TarnelChristmasScope *scope, qreal radius, bool birds);
    ~AccumulatingCardSnow() override;

    TarnelChristmasScope *scope() const { return m_scope; }
    // Takes the scope's state: runs or stops the motion as it allows.
    void configure(const TarnelChristmasState &state);

    qreal snow() const;
    qreal fall() const;
    qreal bird() const;
    bool isHovered() const { return m_hovered; }
    bool isBirdVisible() const { return m_birdVisible; }
    bool isBirdPending() const { return m_birdTimer->isPending(); }
    bool canAnimate() const;
    // The layers, for tests and the gallery: null when not laid.
    QWidget *capLayer() const;
    QWidget *sprayLayer() const;
    QWidget *birdLayer() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncMotion();
    void scheduleBird();
    void resetBird();
    void enter();
    void exit();
    void birdTimerFired();
    void visitEnded();
    void placeLayers();
    void markDrawnAreas();
    static QWidget *layerHostOf(QWidget *card);
    void watchAncestors(QWidget *host);
    void updateLayers();
    void showLayers();
    void snowChanged(qreal previous);

    QWidget *m_card;
    QPointer<TarnelChristmasScope> m_scope;
    qreal m_radius;
    bool m_birds;
    TarnelChristmasState m_state;
    bool m_configured = false;
    SeasonalAnimation *m_snow;
    SeasonalAnimation *m_fall;
    SeasonalAnimation *m_bird = nullptr;
    std::unique_ptr<SeasonalTimer> m_birdTimer;
    bool m_hovered = false;
    bool m_treeAllowsMotion = true;
    bool m_birdVisible = false;
    bool m_birdVisited = false;
    QPointer<SeasonalLayer> m_cap;
    QPointer<SeasonalLayer> m_spray;
    QPointer<SeasonalLayer> m_birdLayer;
    QPointer<QWidget> m_layerHost;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace korvane
