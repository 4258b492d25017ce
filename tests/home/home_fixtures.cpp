/*
 * Encodes solid-colour JPEGs for tests and, around each widget test, switches animations off
 * beforehand, then drains the background pool and clears the flags.
 */
#include "home_fixtures.h"
#include "base/background_work.h"

#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QThreadPool>

namespace korvane::home_testing {

QByteArray jpegOf(const QColor &colour, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void HomeWidgetTest::SetUpTestSuite()
{
    applyViewerTheme(*qApp);
}

void HomeWidgetTest::SetUp()
{
    AccessibilitySettings::instance()->setFlags(AccessibilityFlags{ .disableAnimations = true });
}

void HomeWidgetTest::TearDown()
{
    dropWidgets();
    korvane::backgroundPool()->waitForDone();
    // With the pool idle, this delivers the events still queued for this thread now, not during
    // the next test.
    QApplication::processEvents();
    AccessibilitySettings::instance()->setFlags(std::nullopt);
}

} // namespace korvane::home_testing
