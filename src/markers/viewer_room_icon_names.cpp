/*
 * Turns a Slovenian room name into a room icon id and screens icon keys and SVG texts.
 * viewerRoomIconId normalizes the name first and then looks it up in roomKinds, so the table's
 * keys must have the form normalizedViewerRoomName yields. The SVG check goes from plain text
 * tests over the tag names to a full XML parse, and the first failed test ends it.
 */
#include "markers/viewer_room_icon_names.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace korvane {

namespace {

QString removeFirst(QString text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (match.hasMatch()) {
        text.remove(match.capturedStart(), match.capturedLength());
    }
    return text;
}

// Keys are lower case, without carons and with single spaces: "Pod stopniščem" arrives here as
// "pod stopniscem", and a key spelled with a caron would never match.
const QHash<QString, QString> &roomKinds()
{
    static const QHash<QString, QString> kinds = {
        { QStringLiteral("dnevna soba"), QStringLiteral("living_room") },
        { QStringLiteral("spalnica"), QStringLiteral("bedroom") },
        { QStringLiteral("otroska soba"), QStringLiteral("childrens_room") },
        { QStringLiteral("kopalnica"), QStringLiteral("bathroom") },
        { QStringLiteral("wc"), QStringLiteral("wc") },
        { QStringLiteral("hodnik"), QStringLiteral("hallway") },
        { QStringLiteral("garderoba"), QStringLiteral("wardrobe") },
        { QStringLiteral("pisarna"), QStringLiteral("office") },
        { QStringLiteral("utility"), QStringLiteral("utility") },
        { QStringLiteral("predprostor"), QStringLiteral("entryway") },
        { QStringLiteral("prehodni prostor"), QStringLiteral("passage") },
        { QStringLiteral("pralnica"), QStringLiteral("laundry") },
        { QStringLiteral("pod stopniscem"), QStringLiteral("under_stairs") },
        { QStringLiteral("kabinet"), QStringLiteral("study") },
        { QStringLiteral("shramba"), QStringLiteral("pantry") },
        { QStringLiteral("mansarda"), QStringLiteral("attic") },
        { QStringLiteral("okno"), QStringLiteral("window") },
        { QStringLiteral("jedilnica"), QStringLiteral("dining_room") },
        { QStringLiteral("kuhinja"), QStringLiteral("kitchen") },
        { QStringLiteral("najstniska soba"), QStringLiteral("teen_room") },
        { QStringLiteral("stopnice"), QStringLiteral("stairs") },
        { QStringLiteral("tloris"), QStringLiteral("floor_plan") },
    };
    return kinds;
}

bool wellFormedSvgOfAtMost256Elements(const QString &text)
{
    QXmlStreamReader reader(text);
    int elements = 0;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            // The first start element is the root; later ones are only counted, so an svg nested
            // inside it passes here.
            if (!rootSeen && reader.name() != QLatin1String("svg")) {
                return false;
            }
            rootSeen = true;
            if (++elements > 256) {
                return false;
            }
        }
    }
    // The reader also reports its end after an error, so a text cut off halfway is caught only by
    // hasError.
    return !reader.hasError() && rootSeen;
}

} // namespace

QString normalizedViewerRoomName(const QString &name)
{
    // The separator is required, so a room called just "Mansarda" keeps its name and gets the
    // attic icon, while "Mansarda: Kopalnica" loses the floor.
    static const QRegularExpression floorPrefix(
        QStringLiteral("^\\s*(?:klet|pritlicje|mansarda|i\\.? nadstropje)\\s*[\u00B7:]\\s*"));
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*\\d+[.)]?\\s*"));
    static const QRegularExpression floorSuffix(
        QStringLiteral("\\s+(?:pritlicje|klet|(?:i\\.?|1\\.?) nadstropje)$"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Case and carons go first because the patterns know only plain lower-case letters. The floor
    // goes before the number: "Klet: 3. Kopalnica" becomes "3. kopalnica" and then "kopalnica".
    QString text = name.toLower();
    text.replace(QChar(u'č'), QLatin1Char('c'))
        .replace(QChar(u'š'), QLatin1Char('s'))
        .replace(QChar(u'ž'), QLatin1Char('z'));
    text = removeFirst(text, floorPrefix);
    text = removeFirst(text, leadingNumber);
    text = removeFirst(text, floorSuffix);
    return text.replace(spaces, QStringLiteral(" ")).trimmed();
}

QString viewerRoomIconId(const QString &name)
{
    static const QRegularExpression trailingNumber(QStringLiteral("\\s*\\d+$"));
    const QString normalized = normalizedViewerRoomName(name);
    // The second and third children's rooms have ids of their own and must be tested before the
    // number is cut; "Otroška soba 4" falls through to childrens_room.
    if (normalized == QLatin1String("otroska soba 2")) {
        return QStringLiteral("childrens_room_2");
    }
    if (normalized == QLatin1String("otroska soba 3")) {
        return QStringLiteral("childrens_room_3");
    }
    const QString kind = removeFirst(normalized, trailingNumber).trimmed();
    return roomKinds().value(kind, QStringLiteral("generic"));
}

bool isViewerRoomIconKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_]{1,60}$"));
    return pattern.match(key).hasMatch();
}

bool isSafeViewerRoomSvg(const QString &text)
{
    // The words need no boundary in front, so "xlink:href" is caught as well. Title and
    // description text is searched too, so the word "style" there rejects the icon.
    static const QRegularExpression unsafe(
        QStringLiteral(
            "<!|<\\?|\\bon[a-z]+\\s*=|(?:href|url|script|foreignObject|image|style|filter)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The capture takes in a namespace prefix, so "svg:path" is not in the allowed set and rejects
    // the text.
    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*([a-zA-Z][\\w:-]*)"));
    static const QSet<QString> allowed = { QStringLiteral("svg"), QStringLiteral("g"),
        QStringLiteral("path"), QStringLiteral("rect"), QStringLiteral("circle"),
        QStringLiteral("ellipse"), QStringLiteral("line"), QStringLiteral("polyline"),
        QStringLiteral("polygon"), QStringLiteral("title"), QStringLiteral("desc") };
    if (text.size() > 32768 || !text.contains(QLatin1String("<svg"))
        || !text.contains(QLatin1String("viewBox=\"0 0 24 24\""))
        || unsafe.match(text).hasMatch()) {
        return false;
    }
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        if (!allowed.contains(it.next().captured(1))) {
            return false;
        }
    }
    return wellFormedSvgOfAtMost256Elements(text);
}

} // namespace korvane
