/*
 * Drives a card's snow and its visiting birds through a scope whose clock and timers are moved by
 * hand, so that each stage can be checked at an exact millisecond. The scope's state decides
 * whether anything moves, and enter and leave events shake the snow off and let it grow again.
 * Tests read the outcome from the card's snow object, and from the count of pending timers and the
 * frame timer, which show that nothing keeps running once motion has ended.
 */
#include "seasonal/accumulating_card_snow.h"
#include "seasonal/card_snow_painters.h"
#include "seasonal/tarnel_christmas_card_snow.h"
#include "seasonal/tarnel_christmas_scope.h"
#include "seasonal_fakes.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::seasonal_testing::FakeSeasonalTime;

namespace {

// A page with a decoration scope driven by hand, and one card on it.
struct CardFixture
{
    // The scope gets its fake timing and state before the card is made, so the card never runs on
    // real time. With withScope false the state is ignored.
    explicit CardFixture(TarnelChristmasState state, bool birds = false, bool withScope = true)
    {
        page.resize(600, 400);
        if (withScope) {
            scope = TarnelChristmasScope::publish(&page);
            scope->setTiming(&time, time.timers());
            scope->setState(state);
        }
        auto *layout = new QVBoxLayout(&page);
        layout->setContentsMargins(80, 120, 80, 40);
        inner = new QWidget;
        inner->setMinimumSize(300, 180);
        card = new TarnelChristmasCardSnow(inner, 16, birds);
        layout->addWidget(card);
        page.show();
    }

    // Only for fixtures with a scope: without one the card has no snow and this would dereference
    // null.
    AccumulatingCardSnow &snow() { return *card->snow(); }

    // Sent straight to the card, so the real pointer plays no part, and handled before the call
    // returns.
    void enter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(card, &event);
    }

    // Declared before the page so that it is destroyed after it: the scope on the page holds a
    // pointer to this clock.
    FakeSeasonalTime time;
    QWidget page;
    TarnelChristmasScope *scope = nullptr;
    QWidget *inner = nullptr;
    TarnelChristmasCardSnow *card = nullptr;
};

// The second flag allows motion and the third asks for the preview's shorter bird schedule. The
// date is fixed so that the result does not depend on the day of the run.
TarnelChristmasState moving(bool preview = false)
{
    return { true, true, preview, QDateTime(QDate(2026, 12, 16), QTime(12, 0)), 0 };
}

TarnelChristmasState still()
{
    return { true, false, false, QDateTime(QDate(2026, 12, 16), QTime(12, 0)), 0 };
}

} // namespace

TEST(CardSnow, WithoutAScopeTheCardShowsAlone)
{
    CardFixture f({}, false, false);
    EXPECT_EQ(f.card->snow(), nullptr);
    EXPECT_EQ(f.card->findChildren<QWidget *>(QStringLiteral("christmas-card-snow")).size(), 0);
    f.enter();
    EXPECT_EQ(f.time.pendingTimers(), 0);
    EXPECT_FALSE(f.time.frameTimerRuns());
}

TEST(CardSnow, SnowGrowsAndIsShakenOff)
{
    CardFixture f(moving());
    EXPECT_DOUBLE_EQ(f.snow().snow(), AccumulatingCardSnow::startingSnow);
    ASSERT_NE(f.snow().capLayer(), nullptr);
    ASSERT_NE(f.snow().sprayLayer(), nullptr);
    EXPECT_TRUE(f.snow().capLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    f.time.advance(AccumulatingCardSnow::growMs);
    EXPECT_DOUBLE_EQ(f.snow().snow(), 1);

    f.enter();
    EXPECT_TRUE(f.snow().isHovered());
    f.time.advance(AccumulatingCardSnow::shakeMs);
    // A shake leaves 12% of the snow that lay there, here 0.12 of a full 1.
    EXPECT_NEAR(f.snow().snow(), 0.12, 1e-9);
    // The spray outlasts the shake: it is still on its way when the cap has finished, and reaches
    // 1 later.
    EXPECT_GT(f.snow().fall(), 0);
    EXPECT_LT(f.snow().fall(), 1);
    f.time.advance(AccumulatingCardSnow::sprayMs);
    EXPECT_DOUBLE_EQ(f.snow().fall(), 1);

    f.leave();
    f.time.advance(AccumulatingCardSnow::regrowMs / 2);
    const double halfway = f.snow().snow();
    // Regrowth starts from what the shake left: 0.12 + 0.88 / 2 = 0.56 at half time.
    EXPECT_NEAR(halfway, 0.56, 0.01);
    f.enter();
    f.time.advance(AccumulatingCardSnow::shakeMs);
    // The second shake takes its share of the snow lying at that moment, about 0.12 × 0.56 =
    // 0.067, and does not aim at a fixed 0.12.
    EXPECT_NEAR(f.snow().snow(), 0.12 * halfway, 0.01);
}

TEST(CardSnow, WithoutMotionTheSnowLiesFullAndStill)
{
    CardFixture f(still(), true);
    EXPECT_DOUBLE_EQ(f.snow().snow(), 1);
    f.enter();
    EXPECT_DOUBLE_EQ(f.snow().fall(), 1);
    f.leave();
    EXPECT_EQ(f.time.pendingTimers(), 0);
    EXPECT_FALSE(f.time.frameTimerRuns());
    // Ten minutes is far beyond the 30 seconds of a first visit, and this card has birds on, so it
    // is the lack of motion that keeps them away.
    f.time.advance(10 * 60'000);
    EXPECT_FALSE(f.snow().isBirdVisible());
}

TEST(CardSnow, MotionStopsWhenTheScopeStopsMoving)
{
    CardFixture f(moving(), true);
    f.time.advance(1'000);
    EXPECT_TRUE(f.time.frameTimerRuns());
    EXPECT_TRUE(f.snow().isBirdPending());
    // Comes while the snow is growing and a bird is waiting: both must be cancelled, and the snow
    // goes straight to full.
    f.scope->setState(still());
    EXPECT_FALSE(f.time.frameTimerRuns());
    EXPECT_EQ(f.time.pendingTimers(), 0);
    EXPECT_DOUBLE_EQ(f.snow().snow(), 1);
}

TEST(CardSnow, BirdsVisitOnTheirSchedule)
{
    // The first delay counts from the card's start, the later one from the end of a visit: without
    // preview the second bird comes at 30,000 + visitMs + 90,000 ms.
    const struct
    {
        bool preview;
        qint64 first;
        qint64 later;
    } cases[] = { { false, 30'000, 90'000 }, { true, 5'000, 20'000 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preview);
        CardFixture f(moving(c.preview), true);
        // One millisecond short of the visit, so that a bird arriving early is caught as well as a
        // late one.
        f.time.advance(c.first - 1);
        EXPECT_FALSE(f.snow().isBirdVisible());
        f.time.advance(1);
        EXPECT_TRUE(f.snow().isBirdVisible());
        ASSERT_NE(f.snow().birdLayer(), nullptr);
        EXPECT_EQ(f.snow().birdLayer()->objectName(), QStringLiteral("christmas-card-bird"));
        f.time.advance(AccumulatingCardSnow::visitMs);
        EXPECT_FALSE(f.snow().isBirdVisible());
        EXPECT_EQ(f.snow().birdLayer(), nullptr);
        f.time.advance(c.later - 1);
        EXPECT_FALSE(f.snow().isBirdVisible());
        f.time.advance(1);
        EXPECT_TRUE(f.snow().isBirdVisible());
    }
}

TEST(CardSnow, HoverSendsAPerchedBirdAwayAndHoldsTheNext)
{
    CardFixture f(moving(), true);
    f.time.advance(30'000 + 3'000);
    ASSERT_TRUE(f.snow().isBirdVisible());
    f.enter();
    // Entering moves the visit on to its last part, from 0.78, so at most 0.22 of visitMs is left
    // to wait below.
    EXPECT_GE(f.snow().bird(), 0.78);
    f.time.advance(qint64(AccumulatingCardSnow::visitMs * 0.22));
    EXPECT_FALSE(f.snow().isBirdVisible());
    EXPECT_FALSE(f.snow().isBirdPending()); // none while the pointer is on the card
    f.leave();
    EXPECT_TRUE(f.snow().isBirdPending());
}

TEST(CardSnow, CardWithoutBirdsNeverSchedulesOne)
{
    CardFixture f(moving(), false);
    f.time.advance(200'000);
    EXPECT_FALSE(f.snow().isBirdVisible());
    EXPECT_EQ(f.time.pendingTimers(), 0);
}

// A card in a section that is hidden, as the cloud library hides its archive while the owner
// has none: the snow that lies on the page above the card goes with the section, also when the
// section was hidden before the page was first shown, and comes back where the card stands.
TEST(CardSnow, ACardInAHiddenSectionLeavesNoSnowOnThePage)
{
    FakeSeasonalTime time;
    QWidget page;
    page.resize(600, 400);
    TarnelChristmasScope *scope = TarnelChristmasScope::publish(&page);
    scope->setTiming(&time, time.timers());
    scope->setState(still());
    auto *layout = new QVBoxLayout(&page);
    layout->addWidget(new QLabel(QStringLiteral("Moji projekti")));
    auto *section = new QWidget;
    layout->addWidget(section);
    auto *inner = new QWidget;
    inner->setMinimumSize(300, 180);
    auto *card = new TarnelChristmasCardSnow(inner, 16);
    (new QVBoxLayout(section))->addWidget(card);
    section->hide();
    page.show();
    QApplication::processEvents();
    // The snow object exists even in a hidden section; only its layer on the page must be missing.
    ASSERT_NE(card->snow(), nullptr);
    EXPECT_EQ(card->snow()->sprayLayer(), nullptr) << "hidden before the page showed";

    section->show();
    // The layout places the section through posted events, so they must run before the geometry is
    // read.
    QApplication::processEvents();
    QWidget *spray = card->snow()->sprayLayer();
    ASSERT_NE(spray, nullptr);
    // The spray is the page's child and not the card's, so hiding the section does not hide it by
    // itself.
    EXPECT_EQ(spray->parentWidget(), &page);
    EXPECT_EQ(spray->geometry().topLeft(),
        card->mapTo(&page, QPoint(0, 0)) - QPoint(int(cardSprayBeside), int(cardSprayAbove)));

    section->hide();
    // No events are processed in between: the layer must be gone as soon as the section is hidden.
    EXPECT_EQ(card->snow()->sprayLayer(), nullptr);
}
