/*
 * Checks that measuring a line and fitting it agree to the pixel, for each name in four sizes,
 * normal and bold. The theme is applied first, so the application font the test copies is the
 * themed one.
 */
#include "look/measured_text.h"

#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;

// Room and project names of the kind the screens show.
const QStringList kNames = { u"2 / 3 · Kopalnica"_s, u"3 / 3 · Kuhinja"_s, u"Dnevna soba"_s,
    u"Hiša s tlorisom"_s, u"Otroška soba"_s, u"Vzorčno stanovanje"_s, u"Spalnica"_s,
    u"Terasa in balkon"_s, u"Delovna soba"_s, u"Garderoba"_s, u"Shramba"_s, u"Hodnik"_s };

TEST(MeasuredTextTest, ABoxOfTheMeasuredWidthShowsTheTextWholeAndOnePixelLessCutsIt)
{
    applyViewerTheme(*qApp);
    for (const int pixels : { 13, 14, 16, 18 }) {
        for (const bool bold : { false, true }) {
            QFont font = QApplication::font();
            font.setPixelSize(pixels);
            font.setBold(bold);
            for (const QString &name : kNames) {
                SCOPED_TRACE((name + u' ' + QString::number(pixels)).toStdString());
                const int width = lineWidth(font, name);
                // The width is in whole pixels, so it may exceed the fractional advance but must
                // not fall short of it.
                EXPECT_GE(width, QFontMetricsF(font).horizontalAdvance(name));
                EXPECT_EQ(fittedLine(font, name, width), name);
                EXPECT_TRUE(fittedLine(font, name, width - 1).endsWith(u'…'));
            }
        }
    }
    // Empty text stays empty even without any room, instead of becoming an ellipsis.
    EXPECT_EQ(fittedLine(QApplication::font(), QString(), 0), QString());
}

} // namespace
} // namespace korvane
