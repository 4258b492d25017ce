/*
 * Decides whether an SVG text may be used as icon artwork, by comparing it with fixed lists of
 * element and attribute names and with size limits. The text is read twice: one pass settles that
 * it is well-formed XML, the second judges elements, attributes and text in document order. The
 * first broken rule throws, so a text with several faults reports just one. The second pass relies
 * on the first and does not look for reader errors itself.
 */
#include "model/tarnel_icon_svg.h"

#include "base/failure.h"
#include "base/text.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <vector>

namespace korvane {

namespace {

// Artwork is small: a catalog holds thousands of icons within 16 MiB.
constexpr qsizetype kMaxSvgUtf8Bytes = 65536;
// Bounds on the element tree, so a crafted icon cannot make drawing slow or deep.
constexpr int kMaxElements = 4096;
constexpr int kMaxDepthBelowRoot = 32;
// A path's "d" can be long, but not unbounded.
constexpr qsizetype kMaxAttributeValueUnits = 48000;

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kXlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");

[[noreturn]] void fail(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}

// Splits at single spaces. Where a list runs over several literals, each but the last must end
// with a space, or two names would fuse into one.
QSet<QString> nameSet(const char *names)
{
    const QStringList list = QString::fromLatin1(names).split(u' ');
    return QSet<QString>(list.begin(), list.end());
}

// Names are compared with their case and prefix, so "lineargradient" and "svg:path" are both
// refused. Elements such as image, use, style and script are not listed and therefore fail.
const QSet<QString> &allowedElements()
{
    static const QSet<QString> names = nameSet("svg g path rect circle ellipse line polyline "
                                               "polygon defs linearGradient radialGradient stop "
                                               "clipPath mask title desc");
    return names;
}

// The attributes href, xlink:href, style and class are not listed, so they are refused. Names
// starting with "data-" are let through separately in checkAttribute().
const QSet<QString> &allowedAttributes()
{
    static const QSet<QString> names = nameSet(
        "xmlns xmlns:xlink viewBox width height fill stroke stroke-width stroke-linecap "
        "stroke-linejoin stroke-miterlimit stroke-dasharray stroke-dashoffset fill-rule "
        "clip-rule opacity fill-opacity stroke-opacity d points x y x1 x2 y1 y2 cx cy r rx ry "
        "transform id offset stop-color stop-opacity gradientUnits gradientTransform "
        "spreadMethod clipPathUnits maskUnits maskContentUnits clip-path mask "
        "preserveAspectRatio role aria-label aria-hidden");
    return names;
}

// Namespace prefixes are part of the names compared, so the reader runs without namespace
// processing: it then reports "xmlns" declarations as ordinary attributes, in order.
class SvgReader : public QXmlStreamReader
{
public:
    explicit SvgReader(const QString &svg)
        : QXmlStreamReader(svg)
    {
        setNamespaceProcessing(false);
    }
};

// A syntax error shows only once the reader gets to it, so the text is read to its end; atEnd()
// also turns true on an error, which ends the loop.
bool isWellFormed(const QString &svg)
{
    SvgReader reader(svg);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return !reader.hasError();
}

// Looks for a scheme anywhere in the value, in either case. A backslash counts too, because CSS
// reads it as an escape that could spell a scheme this search would not find.
bool referencesOutside(const QString &value)
{
    static const char *const schemes[] = { "http:", "https:", "data:", "javascript:", "file:" };
    for (const char *scheme : schemes) {
        if (value.contains(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return value.contains(QLatin1Char('\\'));
}

bool isLocalReference(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^url\\(#[A-Za-z_][A-Za-z0-9_.-]*\\)$"));
    return pattern.match(value).hasMatch();
}

void checkAttribute(const QXmlStreamAttribute &attribute)
{
    const QString name = attribute.qualifiedName().toString();
    const QString value = attribute.value().toString();
    if (!allowedAttributes().contains(name) && !name.startsWith(QLatin1String("data-"))) {
        fail("Unsupported icon SVG attribute.");
    }
    // The length is counted in UTF-16 units, not in UTF-8 bytes like the limit on the whole text.
    if (name.toLower().startsWith(QLatin1String("on")) || value.size() > kMaxAttributeValueUnits) {
        fail("Unsupported icon SVG attribute.");
    }
    if (name == QLatin1String("xmlns") || name == QLatin1String("xmlns:xlink")) {
        if (value != (name == QLatin1String("xmlns") ? kSvgNamespace : kXlinkNamespace)) {
            fail("Unsupported icon SVG namespace.");
        }
        // Namespace values must leave here: the required ones contain "http:", which the next
        // check would refuse.
        return;
    }
    if (referencesOutside(value)) {
        fail("External icon SVG resource.");
    }
    // The whole value must be one local reference: "url(#a)" passes, while "url(#a) red" and
    // "URL(#a)" fail.
    if (value.contains(QLatin1String("url("), Qt::CaseInsensitive) && !isLocalReference(value)) {
        fail("External icon SVG resource.");
    }
}

// Text is allowed only inside title and desc; white space between elements is not text.
bool allowsText(const QString &elementName)
{
    const QString localName = elementName.mid(elementName.lastIndexOf(QLatin1Char(':')) + 1);
    return localName == QLatin1String("title") || localName == QLatin1String("desc");
}

} // namespace

void validateTarnelIconSvg(const QString &svg)
{
    // Refusing "<!" rules out document types, comments and CDATA; refusing "<?" rules out
    // processing instructions and the XML declaration.
    if (svg.isEmpty() || svg.toUtf8().size() > kMaxSvgUtf8Bytes || svg.contains(QLatin1String("<!"))
        || svg.contains(QLatin1String("<?"))) {
        fail("Invalid icon SVG.");
    }
    // Well-formedness is decided on the whole text before any element is judged.
    if (!isWellFormed(svg)) {
        fail("Invalid icon SVG.");
    }

    SvgReader reader(svg);
    std::vector<bool> textAllowed; // one entry per open element; its size is depth + 1
    int elementCount = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            if (textAllowed.empty() && name != QLatin1String("svg")) {
                fail("Invalid icon SVG root.");
            }
            // Before the push, the stack size equals this element's depth below the root: 0 for
            // the root, 1 for its children. Depth 32 still passes and 33 fails.
            if (++elementCount > kMaxElements
                || static_cast<int>(textAllowed.size()) > kMaxDepthBelowRoot
                || !allowedElements().contains(name)) {
                fail("Unsupported icon SVG element.");
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                checkAttribute(attribute);
            }
            textAllowed.push_back(allowsText(name));
            break;
        }
        case QXmlStreamReader::EndElement:
            // Start and end tags are known to match by now, so the stack cannot be empty here.
            textAllowed.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // The innermost open element decides, so text in a g inside a title is refused. With
            // no element open, well-formed XML can hold only white space.
            if (!textAllowed.empty() && !textAllowed.back() && !isBlank(reader.text().toString())) {
                fail("Unsupported icon SVG text.");
            }
            break;
        default:
            break;
        }
    }
}

} // namespace korvane
