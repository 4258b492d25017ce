/*
 * Writes small ASCII DXF texts for tests. The entity helpers return code and value lines as lists,
 * dxfEntities puts them between the lines that open and close the section, and dxfGroups turns the
 * whole into bytes. Lists must hold complete pairs, since nothing here checks that a code is
 * followed by its value.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace korvane::testing {

// DXF text written group by group: code and value lines joined with line feeds.
inline QByteArray dxfGroups(const QStringList &lines)
{
    // Joining puts nothing after the last line; the added line feed ends it, so that another text
    // can be appended.
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

inline QString dxfNumber(double value)
{
    // 17 significant digits bring a double back unchanged from its text.
    return QString::number(value, 'g', 17);
}

inline QStringList dxfLine(double x1, double y1, double x2, double y2)
{
    return { QStringLiteral("0"), QStringLiteral("LINE"), QStringLiteral("8"), QStringLiteral("0"),
        QStringLiteral("10"), dxfNumber(x1), QStringLiteral("20"), dxfNumber(y1),
        QStringLiteral("11"), dxfNumber(x2), QStringLiteral("21"), dxfNumber(y2) };
}

inline QStringList dxfCircle(double x, double y, double radius)
{
    return { QStringLiteral("0"), QStringLiteral("CIRCLE"), QStringLiteral("10"), dxfNumber(x),
        QStringLiteral("20"), dxfNumber(y), QStringLiteral("40"), dxfNumber(radius) };
}

inline QStringList dxfArc(double x, double y, double radius, double start, double end)
{
    // Angles are in degrees and written as given: an end of -400 stays -400.
    return { QStringLiteral("0"), QStringLiteral("ARC"), QStringLiteral("10"), dxfNumber(x),
        QStringLiteral("20"), dxfNumber(y), QStringLiteral("40"), dxfNumber(radius),
        QStringLiteral("50"), dxfNumber(start), QStringLiteral("51"), dxfNumber(end) };
}

// The entities section around `entities`, closed by ENDSEC and the end of file.
inline QByteArray dxfEntities(std::initializer_list<QStringList> entities)
{
    // With no entities this still gives a complete, empty section.
    QStringList lines = { QStringLiteral("0"), QStringLiteral("SECTION"), QStringLiteral("2"),
        QStringLiteral("ENTITIES") };
    for (const QStringList &entity : entities) {
        lines += entity;
    }
    lines += { QStringLiteral("0"), QStringLiteral("ENDSEC"), QStringLiteral("0"),
        QStringLiteral("EOF") };
    return dxfGroups(lines);
}

} // namespace korvane::testing
