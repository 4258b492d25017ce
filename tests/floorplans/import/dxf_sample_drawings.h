/*
 * Builds a few named DXF texts as pairs of file name and bytes, using the group helpers of
 * dxf_text.h. Polylines, which have no helper there, are spelled out as code and value lines, and
 * the blocks and carriage return texts are put together before the list is returned.
 */
#pragma once

#include "floorplans/import/dxf_text.h"

#include <QList>
#include <QPair>

namespace korvane::testing {

// Small drawings that reach every entity the reader knows, every section rule and every line
// break; the fuzz target starts from them.
inline QList<QPair<QString, QByteArray>> dxfSampleDrawings()
{
    // A rectangle of 800 by 500 given by four corners: flag 70 set to 1 closes it, so the first
    // corner is not repeated.
    const QStringList closedLightweight = { QStringLiteral("0"), QStringLiteral("LWPOLYLINE"),
        QStringLiteral("90"), QStringLiteral("4"), QStringLiteral("70"), QStringLiteral("1"),
        QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("0"),
        QStringLiteral("10"), QStringLiteral("800"), QStringLiteral("20"), QStringLiteral("0"),
        QStringLiteral("10"), QStringLiteral("800"), QStringLiteral("20"), QStringLiteral("500"),
        QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("500") };
    // A run from (400, 0) to (400, 250), the last number in exponent form; SEQEND ends the
    // vertices.
    const QStringList polyline = { QStringLiteral("0"), QStringLiteral("POLYLINE"),
        QStringLiteral("66"), QStringLiteral("1"), QStringLiteral("70"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("VERTEX"), QStringLiteral("10"), QStringLiteral("400"),
        QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("VERTEX"),
        QStringLiteral("10"), QStringLiteral("400"), QStringLiteral("20"),
        QStringLiteral("2.5E+02"), QStringLiteral("0"), QStringLiteral("SEQEND") };
    QStringList blocks = { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("BLOCKS") };
    blocks += dxfLine(0, 0, 9, 9);
    blocks += { QStringLiteral("0"), QStringLiteral("ENDSEC") };
    // dxfGroups ends with a line feed, so the appended section starts on a new line. The end of
    // file mark comes from dxfEntities, so BLOCKS has to go first.
    QByteArray withBlocks = dxfGroups(blocks) + dxfEntities({ dxfLine(0, 0, 100, 50) });
    QByteArray crlf = dxfEntities({ dxfCircle(0, 0, 3), dxfArc(0, 0, 5, 270, 90) });
    crlf.replace("\n", "\r\n");
    // The vertical line has no width, so it can be parsed but rendering refuses its bounds.
    return {
        { QStringLiteral("floor_plan.dxf"),
            dxfEntities({ closedLightweight, dxfLine(400, 0, 400, 500),
                dxfArc(400, 250, 90, 90, 180), dxfCircle(650, 380, 40), polyline }) },
        { QStringLiteral("one_line.dxf"), dxfEntities({ dxfLine(0, 0, 100, 50) }) },
        { QStringLiteral("blocks_then_entities.dxf"), withBlocks },
        { QStringLiteral("carriage_returns.dxf"), crlf },
        { QStringLiteral("vertical_line.dxf"), dxfEntities({ dxfLine(1, 0, 1, 10) }) },
    };
}

} // namespace korvane::testing
