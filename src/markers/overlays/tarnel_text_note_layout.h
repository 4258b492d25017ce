#pragma once

#include "model/tarnel_text_notes.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace korvane {

// Text notes are designed for a plan 1000 units wide: their font, padding and width grow with
// the plan (scale = plan width / 1000).
inline constexpr double kTarnelNoteDesignWidth = 1000;
inline constexpr double kTarnelNotePadding = 6;
inline constexpr double kTarnelNoteRadius = 5;
inline constexpr double kTarnelNoteMaxTextWidth = 260;
inline constexpr int kTarnelNoteMaxLines = 8;
inline constexpr QRgb kTarnelNoteFill = 0xFFFFF4CE;
inline constexpr QRgb kTarnelNoteText = 0xFF3E3A34;

// A note's text laid out at scale 1: at most eight lines of at most 260 units, the last one
// ending in "…" when the text goes on.
struct TarnelNoteLayout
{
    QStringList lines;
    QSizeF textSize; // at scale 1
    QFont font;
    double lineHeight = 0;
    double ascent = 0;

    // The note's box on `plan`: its top left at the note's point, the text plus padding wide
    // and high.
    QRectF boxOn(const QRectF &plan, const TarnelTextNote &note) const;
};

TarnelNoteLayout layoutTarnelTextNote(const QString &text);

// The scale of notes on `plan`.
double tarnelNoteScale(const QRectF &plan);

// Paints the note's box (fill and text) into `box`, at `scale`.
void paintTarnelTextNote(
    QPainter &painter, const TarnelNoteLayout &layout, const QRectF &box, double scale);

// The notes shown in this viewer; none for a missing or unsupported document.
QList<TarnelTextNote> visibleTarnelTextNotes(const std::optional<TarnelTextNotes> &notes);

} // namespace korvane
