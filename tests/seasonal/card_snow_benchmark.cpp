// Prints the cost of a frame of 24 library cards at 1280 × 800 while every card's snow grows,
// against a whole frame of the same grid without decorations, the two interleaved. A snow
// frame repaints only the bands the snow covers, so it should cost at most about 1.3 times a
// plain frame.

#include "seasonal/seasonal_frames.h"
#include "seasonal/tarnel_christmas_card_snow.h"
#include "seasonal/tarnel_christmas_scope.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>

#include <cstdio>

using namespace korvane;

namespace {

// Frames and time moved by hand: every step is one frame of 16 ms.
class SteppedFrames : public SeasonalFrames
{
public:
    qint64 nowMs() const override { return m_now; }
    void step()
    {
        m_now += 16;
        if (isTicking()) {
            Q_EMIT tick();
        }
    }

protected:
    void startTicking() override { }
    void stopTicking() override { }

private:
    qint64 m_now = 0;
};

// A card like the library's: a rounded surface with a picture area and two lines of text.
class PlainCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0xDD, 0xD8, 0xD0));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        painter.setBrush(QColor(0xE8, 0xE2, 0xDA));
        painter.drawRoundedRect(QRectF(10, 10, width() - 20, height() * 0.55), 10, 10);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(14, height() * 0.55 + 34), QStringLiteral("Projekt Bežigrad 12"));
        painter.drawText(QPointF(14, height() * 0.55 + 54), QStringLiteral("16. 12. 2026"));
    }
};

QWidget *grid(bool decorated)
{
    auto *window = new QWidget;
    window->resize(1280, 800);
    auto *layout = new QGridLayout(window);
    layout->setContentsMargins(24, 60, 24, 24);
    layout->setSpacing(20);
    for (int i = 0; i < 24; ++i) {
        QWidget *card = new PlainCard;
        if (decorated) {
            card = new TarnelChristmasCardSnow(card, 16);
        }
        layout->addWidget(card, i / 6, i % 6);
    }
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SteppedFrames frames;
    QWidget *plain = grid(false);
    QWidget snowyRoot;
    TarnelChristmasScope *scope = TarnelChristmasScope::publish(&snowyRoot);
    scope->setTiming(&frames, systemSeasonalTimers());
    scope->setState({ true, true, false, QDateTime::currentDateTime(), 0 });
    QWidget *snowy = grid(true);
    snowy->setParent(&snowyRoot);
    snowyRoot.resize(1280, 800);
    plain->show();
    snowyRoot.show();
    QApplication::processEvents();

    const int rounds = 20;
    const int framesPerRound = 25;
    qint64 plainNs = 0;
    qint64 snowNs = 0;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        for (int i = 0; i < framesPerRound; ++i) {
            plain->repaint();
        }
        plainNs += timer.nsecsElapsed();
        timer.start();
        for (int i = 0; i < framesPerRound; ++i) {
            frames.step(); // every card's snow grows a little
            QApplication::processEvents();
        }
        snowNs += timer.nsecsElapsed();
    }
    const double perPlain = double(plainNs) / (rounds * framesPerRound) / 1e6;
    const double perSnow = double(snowNs) / (rounds * framesPerRound) / 1e6;
    std::printf("plain grid frame: %.3f ms\nsnow frame:       %.3f ms\nratio:            %.2f\n",
        perPlain, perSnow, perSnow / perPlain);
    delete plain;
    return 0;
}
