/*
 * Breaks label text into lines with Qt's font metrics and QTextLayout, and remembers finished
 * layouts. layoutSketchLabel looks up the text with its font settings and limits; on a miss it
 * builds the font and calls layoutSketchText. That function takes a single fitting line straight
 * from the metrics, and wraps, cuts and elides longer text. The remembered layouts are
 * thread_local, so threads share none and no lock is needed.
 */
#include "canvas/sketch_text_layout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <tuple>

namespace korvane {

namespace {

// Logical pixels to points at the 96 dpi that QImage and Qt's logical coordinates use.
constexpr double kPointsPerPixel = 72.0 / 96.0;

const QChar kEllipsis(0x2026);

// Layouts remembered per thread; the oldest are all dropped when there are this many.
constexpr size_t kMaxRememberedLayouts = 4096;

struct LabelLayoutKey
{
    QString text;
    double pixelSize = 0;
    int weight = 0;
    double maxWidth = 0;
    int maxLines = 0;

    bool operator==(const LabelLayoutKey &other) const
    {
        return std::tie(pixelSize, weight, maxWidth, maxLines, text)
            == std::tie(other.pixelSize, other.weight, other.maxWidth, other.maxLines, other.text);
    }
};

size_t qHash(const LabelLayoutKey &key, size_t seed)
{
    // Hashes the same fields that operator== compares. A new field that alters the layout must
    // join at least the comparison, or two different labels would share one result.
    return qHashMulti(seed, key.text, key.pixelSize, key.weight, key.maxWidth, key.maxLines);
}

// At 96 dpi, 16 pixels become 12 points. The floor of 0.01 keeps the size above zero, as
// setPointSizeF requires.
QFont fontWithPixelSize(QFont font, double pixelSize)
{
    // QFont takes whole pixels only; points keep fractional sizes exact.
    font.setPointSizeF(std::max(pixelSize, 0.01) * kPointsPerPixel);
    return font;
}

QString withoutTrailingBreaks(QString line)
{
    // textLength() counts the line separator and the spaces at a wrap, which would otherwise widen
    // the line or stand before the ellipsis.
    while (!line.isEmpty()
        && (line.back() == QChar::LineSeparator || line.back() == QLatin1Char(' '))) {
        line.chop(1);
    }
    return line;
}

QString elided(QString line, const QFontMetricsF &metrics, double maxWidth)
{
    while (!line.isEmpty() && metrics.horizontalAdvance(line + kEllipsis) > maxWidth) {
        line.chop(1);
        // Removing the low half of a surrogate pair leaves a lone high half, which is no
        // character, so it goes too.
        if (!line.isEmpty() && line.back().isHighSurrogate()) {
            line.chop(1);
        }
    }
    return line + kEllipsis;
}

LaidOutText emptyLayout(const QFont &font, const QFontMetricsF &metrics)
{
    LaidOutText result;
    result.font = font;
    result.ascent = metrics.ascent();
    result.lineHeight = metrics.lineSpacing();
    return result;
}

void finish(LaidOutText &result, const QFontMetricsF &metrics)
{
    // Line spacing counts only between lines: three lines with height 20 and spacing 22 give 20 +
    // 2 × 22 = 64.
    result.height = result.lines.isEmpty()
        ? 0
        : metrics.height() + (result.lines.size() - 1) * metrics.lineSpacing();
}

} // namespace

QFont sketchLabelFont(double pixelSize, int weight)
{
    QFont font;
    font.setFamilies({ QStringLiteral("SourceSansPro"), QStringLiteral("Source Sans Pro"),
        QStringLiteral("Source Sans 3") });
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return fontWithPixelSize(font, pixelSize);
}

QFont sketchIconFont(double pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    return fontWithPixelSize(font, pixelSize);
}

LaidOutText layoutSketchText(const QString &text, const QFont &font, double maxWidth, int maxLines)
{
    const QFontMetricsF metrics(font);
    LaidOutText result = emptyLayout(font, metrics);
    if (text.isEmpty() || maxLines < 1) {
        return result;
    }

    // Most labels are one short line: measure those without a full layout.
    if (!text.contains(QLatin1Char('\n'))) {
        const double width = metrics.horizontalAdvance(text);
        if (width <= maxWidth) {
            result.lines = QStringList{ text };
            result.width = width;
            finish(result, metrics);
            return result;
        }
    }

    QString prepared = text;
    // QTextLayout breaks at U+2028, not at a line feed. One character replaces one, so no position
    // shifts.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's range is read, because it decides how many
        // characters the line takes.
        line.setLineWidth(maxWidth);
        lines << withoutTrailingBreaks(prepared.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();

    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        lines.back() = elided(lines.back(), metrics, maxWidth);
    }
    for (const QString &line : lines) {
        result.width = std::max(result.width, metrics.horizontalAdvance(line));
    }
    // A lone ellipsis or single character can be wider than maxWidth; the reported width is capped
    // all the same.
    result.width = std::min(result.width, maxWidth);
    result.lines = lines;
    finish(result, metrics);
    return result;
}

LaidOutText layoutSketchLabel(
    const QString &text, double pixelSize, int weight, double maxWidth, int maxLines)
{
    // QHash rather than std::unordered_map: its lookups need no integer division.
    thread_local QHash<LabelLayoutKey, LaidOutText> remembered;
    LabelLayoutKey key{ text, pixelSize, weight, maxWidth, maxLines };
    const auto found = remembered.constFind(key);
    if (found != remembered.constEnd()) {
        return *found;
    }
    if (size_t(remembered.size()) >= kMaxRememberedLayouts) {
        remembered.clear();
    }
    LaidOutText layout =
        layoutSketchText(text, sketchLabelFont(pixelSize, weight), maxWidth, maxLines);
    remembered.insert(std::move(key), layout);
    return layout;
}

} // namespace korvane
