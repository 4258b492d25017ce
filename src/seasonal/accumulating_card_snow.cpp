#include "seasonal/accumulating_card_snow.h"

#include "seasonal/card_snow_painters.h"
#include "seasonal/seasonal_animation.h"
#include "seasonal/seasonal_layer.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace korvane {

namespace {

// The cap's band: the deepest the cap can hang, with its shadow and edge line.
int capBandHeight(const QWidget *card)
{
    return int(std::ceil(0.8 + std::min(0.16 * card->height(), 14.8) + 2.5));
}

// The mound's band within the spray layer: it rises at most 6 above the card's top edge.
QRect moundBand(const QWidget *card)
{
    return QRect(int(cardSprayBeside), int(cardSprayAbove) - 8, card->width(), 10);
}

} // namespace

AccumulatingCardSnow::AccumulatingCardSnow(
    QWidget *card, TarnelChristmasScope *scope, qreal radius, bool birds)
    : QObject(card)
    , m_card(card)
    , m_scope(scope)
    , m_radius(radius)
    , m_birds(birds)
    , m_state(scope->state())
    , m_birdTimer(scope->timers()())
{
    SeasonalFrames *frames = scope->frames();
    const bool moving = m_state.active && m_state.animated;
    m_snow = new SeasonalAnimation(frames, moving ? startingSnow : 1, this);
    m_fall = new SeasonalAnimation(frames, 1, this);
    if (m_birds) {
        m_bird = new SeasonalAnimation(frames, 1, this);
        connect(m_bird, &SeasonalAnimation::completed, this, [this] { visitEnded(); });
        connect(m_bird, &SeasonalAnimation::changed, this, [this] {
            if (m_birdLayer) {
                m_birdLayer->lookChanged();
            }
        });
    }
    connect(m_snow, &SeasonalAnimation::changed, this, [this] {
        if (m_cap) {
            m_cap->lookChanged(QRect(0, 0, m_card->width(), capBandHeight(m_card)));
        }
        if (m_spray) {
            if (m_fall->value() > 0 && m_fall->value() < 1) {
                m_spray->lookChanged();
            } else {
                m_spray->lookChanged(moundBand(m_card));
            }
        }
    });
    connect(m_fall, &SeasonalAnimation::changed, this, [this] {
        if (m_spray) {
            markDrawnAreas();
            m_spray->lookChanged();
        }
    });
    m_card->installEventFilter(this);
    m_treeAllowsMotion = m_card->isVisible() || !m_card->testAttribute(Qt::WA_WState_Hidden);
}

AccumulatingCardSnow::~AccumulatingCardSnow()
{
    m_birdTimer->cancel();
    delete m_cap;
    delete m_spray;
    delete m_birdLayer;
}

qreal AccumulatingCardSnow::snow() const
{
    return m_snow->value();
}

qreal AccumulatingCardSnow::fall() const
{
    return m_fall->value();
}

qreal AccumulatingCardSnow::bird() const
{
    return m_bird ? m_bird->value() : 1;
}

bool AccumulatingCardSnow::canAnimate() const
{
    return m_state.active && m_state.animated && m_treeAllowsMotion;
}

namespace {

QWidget *laidLayer(const QPointer<SeasonalLayer> &layer)
{
    return layer && !layer->isHidden() ? layer.data() : nullptr;
}

} // namespace

QWidget *AccumulatingCardSnow::capLayer() const
{
    return laidLayer(m_cap);
}

QWidget *AccumulatingCardSnow::sprayLayer() const
{
    return laidLayer(m_spray);
}

QWidget *AccumulatingCardSnow::birdLayer() const
{
    return laidLayer(m_birdLayer);
}

void AccumulatingCardSnow::configure(const TarnelChristmasState &state)
{
    const TarnelChristmasState previous = m_state;
    m_state = state;
    if (!m_configured) {
        m_configured = true;
        updateLayers();
        syncMotion();
        return;
    }
    if (state.preview != previous.preview || state.generation != previous.generation) {
        resetBird();
        scheduleBird();
    }
    if (state.active != previous.active || state.animated != previous.animated) {
        if (!previous.active && state.active && state.animated) {
            m_snow->setValue(startingSnow);
        }
        updateLayers();
        syncMotion();
    }
}

void AccumulatingCardSnow::syncMotion()
{
    if (canAnimate()) {
        scheduleBird();
        if (!m_hovered && m_snow->value() < 1 && !m_snow->isRunning()) {
            m_snow->animateTo(1, qint64(std::lround(growMs * (1 - m_snow->value()))));
        }
        return;
    }
    resetBird();
    m_snow->stop();
    m_fall->setValue(1);
    if (!m_state.animated) {
        m_snow->setValue(1);
    }
}

void AccumulatingCardSnow::scheduleBird()
{
    if (!m_birds || !canAnimate() || m_hovered || m_birdVisible || m_birdTimer->isPending()) {
        return;
    }
    const qint64 delay = m_state.preview ? (m_birdVisited ? laterPreviewBirdMs : firstPreviewBirdMs)
                                         : (m_birdVisited ? laterBirdMs : firstBirdMs);
    m_birdTimer->start(delay, [this] { birdTimerFired(); });
}

void AccumulatingCardSnow::birdTimerFired()
{
    if (!m_birds || !canAnimate() || m_hovered) {
        return;
    }
    m_birdVisible = true;
    m_birdVisited = true;
    updateLayers();
    m_bird->setValue(0);
    m_bird->animateTo(1, visitMs);
}

void AccumulatingCardSnow::visitEnded()
{
    if (!m_birdVisible) {
        return;
    }
    m_birdVisible = false;
    updateLayers();
    scheduleBird();
}

void AccumulatingCardSnow::resetBird()
{
    m_birdTimer->cancel();
    m_birdVisible = false;
    m_birdVisited = false;
    if (m_bird) {
        m_bird->setValue(1);
    }
    updateLayers();
}

void AccumulatingCardSnow::enter()
{
    m_hovered = true;
    m_birdTimer->cancel();
    if (!canAnimate()) {
        return;
    }
    if (m_birdVisible && m_bird->value() < 0.78) {
        m_bird->setValue(0.78);
        m_bird->animateTo(1, qint64(std::lround(visitMs * 0.22)));
    }
    m_snow->animateTo(0.12 * m_snow->value(), shakeMs, SeasonalAnimation::Curve::easeOutCubic);
    m_fall->setValue(0);
    m_fall->animateTo(1, sprayMs);
}

void AccumulatingCardSnow::exit()
{
    m_hovered = false;
    scheduleBird();
    if (canAnimate()) {
        m_snow->animateTo(1, regrowMs);
    }
}

bool AccumulatingCardSnow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_card) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            placeLayers();
        } else if (event->type() == QEvent::ParentChange) {
            updateLayers();
        } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            showLayers();
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        enter();
        break;
    case QEvent::Leave:
        exit();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        placeLayers();
        break;
    case QEvent::ParentChange:
        updateLayers();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        showLayers(); // also while the window is not shown, which sends no Show or Hide
        break;
    case QEvent::Show:
    case QEvent::Hide: {
        const bool shown = event->type() == QEvent::Show;
        updateLayers();
        if (shown != m_treeAllowsMotion) {
            m_treeAllowsMotion = shown;
            syncMotion();
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The widget the mound, the spray and the bird lie on: they reach beyond the card, so not its
// parent (which often ends at the card's edges) but the content of the scroll area the card
// scrolls in, or else its window.
QWidget *AccumulatingCardSnow::layerHostOf(QWidget *card)
{
    QWidget *host = card;
    for (QWidget *w = card->parentWidget(); w; w = w->parentWidget()) {
        host = w;
        const QWidget *viewport = w->parentWidget();
        if (viewport && qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget())) {
            break;
        }
    }
    return host;
}

// Moves of the widgets between the card and the layers' host move the card on the host too.
void AccumulatingCardSnow::watchAncestors(QWidget *host)
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        if (watched) {
            watched->removeEventFilter(this);
        }
    }
    m_watched.clear();
    for (QWidget *w = m_card->parentWidget(); w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
}

// Layers are made on first need and then only shown, hidden or moved: this runs inside the
// card's own show and hide events, when its parent may be walking its children.
void AccumulatingCardSnow::updateLayers()
{
    const bool active = m_state.active;
    QWidget *host = layerHostOf(m_card);
    watchAncestors(host);
    m_layerHost = host;
    auto lay = [&](QPointer<SeasonalLayer> &layer, bool wanted, const QString &key, QWidget *parent,
                   SeasonalLayer::Paint paint) {
        if (!layer) {
            if (!wanted) {
                return;
            }
            layer = new SeasonalLayer(key, std::move(paint), parent);
        } else if (layer->parentWidget() != parent) {
            layer->setParent(parent);
        }
    };
    lay(m_cap, active, QStringLiteral("christmas-card-snow"), m_card,
        [this](QPainter &painter, QSizeF size) {
            paintCardSnowCap(painter, size, m_radius, m_snow->value());
        });
    lay(m_spray, active, QStringLiteral("christmas-card-spray"), host,
        [this](QPainter &painter, QSizeF) {
            painter.translate(cardSprayBeside, cardSprayAbove);
            paintCardSnowSpray(painter, m_card->size(), m_radius, m_snow->value(), m_fall->value());
        });
    lay(m_birdLayer, active && m_birds && m_birdVisible, QStringLiteral("christmas-card-bird"),
        host, [this](QPainter &painter, QSizeF size) { paintCardBird(painter, size, bird()); });
    showLayers();
}

// The layers on the host show only while the card shows there, its ancestors up to the host
// included: a card under a hidden section leaves no snow where it last stood.
void AccumulatingCardSnow::showLayers()
{
    const bool active = m_state.active;
    const bool cardOnHost = m_layerHost && m_card->isVisibleTo(m_layerHost);
    if (m_cap) {
        m_cap->setVisible(active);
    }
    if (m_spray) {
        m_spray->setVisible(active && cardOnHost);
    }
    if (m_birdLayer) {
        m_birdLayer->setVisible(active && m_birds && m_birdVisible && cardOnHost);
    }
    placeLayers();
}

// What the cap and the spray draw: the cap in its band along the card's top, the mound in its
// band about the top edge, the spray (while it plays) all of its area.
void AccumulatingCardSnow::markDrawnAreas()
{
    if (m_cap) {
        m_cap->setDrawnArea(QRect(0, 0, m_card->width(), capBandHeight(m_card)));
    }
    if (m_spray) {
        const bool spraying = m_fall->value() > 0 && m_fall->value() < 1;
        m_spray->setDrawnArea(spraying ? QRect() : moundBand(m_card));
    }
}

void AccumulatingCardSnow::placeLayers()
{
    markDrawnAreas();
    const QRect card = m_card->geometry();
    const QPoint origin = m_layerHost ? m_card->mapTo(m_layerHost, QPoint(0, 0)) : QPoint(0, 0);
    if (m_cap) {
        m_cap->setGeometry(m_card->rect());
        m_cap->raise();
    }
    if (m_spray) {
        m_spray->setGeometry(origin.x() - int(cardSprayBeside), origin.y() - int(cardSprayAbove),
            card.width() + 2 * int(cardSprayBeside), int(cardSprayAbove + cardSprayBelow));
        m_spray->raise();
    }
    if (m_birdLayer) {
        m_birdLayer->setGeometry(origin.x(), origin.y() - int(cardBirdAbove), card.width(),
            int(cardBirdAbove + cardBirdBelow));
        m_birdLayer->raise();
    }
}

} // namespace korvane
