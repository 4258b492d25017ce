/*
 * Wraps a note's text at a fixed design size and paints the result scaled to the plan. Layout is
 * done at scale 1, so line breaks do not depend on how large the plan is. The caller passes the
 * box and the scale to the painting step, and both must come from the same plan for text and fill
 * to match.
 */
#include "markers/overlays/tarnel_text_note_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr double kFontSize = 14;
constexpr double kLineHeight = 1.25;
const QString kEllipsis = QStringLiteral("…");

QFont noteFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("Segoe UI") });
    font.setPixelSize(static_cast<int>(kFontSize));
    font.setWeight(QFont::Medium);
    return font;
}

// The text of one wrapped paragraph, line by line.
QStringList wrapParagraph(const QString &paragraph, const QFont &font)
{
    // An empty paragraph counts as one blank line, so blank lines in the note keep their height.
    if (paragraph.isEmpty()) {
        return { QString() };
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kTarnelNoteMaxTextWidth);
        lines << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The last shown line with the ellipsis, cut so that both fit the width.
QString withEllipsis(QString line, const QFontMetricsF &metrics)
{
    // Shortens the line one step at a time and measures it trimmed, so no space is left before the
    // ellipsis. An emptied line ends the loop and leaves the ellipsis alone.
    while (!line.isEmpty()
        && metrics.horizontalAdvance(line.trimmed() + kEllipsis) > kTarnelNoteMaxTextWidth) {
        line.chop(1);
    }
    return line.trimmed() + kEllipsis;
}

} // namespace

TarnelNoteLayout layoutTarnelTextNote(const QString &text)
{
    TarnelNoteLayout result;
    result.font = noteFont();
    const QFontMetricsF metrics(result.font);
    QString normalized = text;
    // Pairs are replaced before single carriage returns; the other way round, \r\n would become
    // two breaks and add a blank line.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &paragraph : normalized.split(u'\n')) {
        lines << wrapParagraph(paragraph, result.font);
    }
    if (lines.size() > kTarnelNoteMaxLines) {
        lines = lines.mid(0, kTarnelNoteMaxLines);
        lines.last() = withEllipsis(lines.last(), metrics);
    }
    double width = 0;
    for (const QString &line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    result.lines = lines;
    result.lineHeight = kFontSize * kLineHeight;
    // Centres the font's height in the line and gives the baseline's distance from the line's top.
    // With line height 17.5, ascent 15 and descent 4 it is (17.5 - 19) / 2 + 15 = 14.25.
    result.ascent =
        (result.lineHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    result.textSize =
        QSizeF(std::min(width, kTarnelNoteMaxTextWidth), result.lineHeight * lines.size());
    return result;
}

QRectF TarnelNoteLayout::boxOn(const QRectF &plan, const TarnelTextNote &note) const
{
    const double scale = tarnelNoteScale(plan);
    const QPointF topLeft(plan.left() + note.x * plan.width(), plan.top() + note.y * plan.height());
    // Padding is added before scaling: text of 100 by 35 on a plan 2000 wide gives (112 by 47) * 2
    // = 224 by 94.
    return QRectF(
        topLeft, (textSize + QSizeF(2 * kTarnelNotePadding, 2 * kTarnelNotePadding)) * scale);
}

double tarnelNoteScale(const QRectF &plan)
{
    return plan.width() / kTarnelNoteDesignWidth;
}

void paintTarnelTextNote(
    QPainter &painter, const TarnelNoteLayout &layout, const QRectF &box, double scale)
{
    // Written as a negation so that NaN is rejected along with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(kTarnelNoteFill));
    painter.drawRoundedRect(box, kTarnelNoteRadius * scale, kTarnelNoteRadius * scale);
    painter.translate(box.topLeft() + QPointF(kTarnelNotePadding, kTarnelNotePadding) * scale);
    painter.scale(scale, scale);
    // Lines are filled as shapes, so they scale with the plan like everything over it.
    QPainterPath path;
    for (int i = 0; i < layout.lines.size(); ++i) {
        path.addText(0, i * layout.lineHeight + layout.ascent, layout.font, layout.lines[i]);
    }
    painter.fillPath(path, QColor::fromRgba(kTarnelNoteText));
    painter.restore();
}

QList<TarnelTextNote> visibleTarnelTextNotes(const std::optional<TarnelTextNotes> &notes)
{
    return notes ? notes->visibleFor(QStringLiteral("viewer")) : QList<TarnelTextNote>{};
}

} // namespace korvane
