/*
 * Accepts or refuses the SVG text of an icon by fixed lists of elements and attributes, throwing
 * at the first thing that is not allowed. Cheap tests on the raw text come first, then a full pass
 * for well-formedness, then a second pass that judges elements, attributes and text. The second
 * pass relies on the first, since it does not look for reader errors itself. A stack with one
 * entry per open element carries both the depth and whether text may appear.
 */
#include "markers/tarnel_icon_svg.h"

#include "base/failure.h"
#include "base/text.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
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

// Names are compared with their prefix and in exact case, so "svg:path" and "Path" are both
// refused.
const QSet<QString> &allowedElements()
{
    static const QSet<QString> names = {
        QStringLiteral("svg"), QStringLiteral("g"), QStringLiteral("path"),
        QStringLiteral("rect"), QStringLiteral("circle"), QStringLiteral("ellipse"),
        QStringLiteral("line"), QStringLiteral("polyline"), QStringLiteral("polygon"),
        QStringLiteral("defs"), QStringLiteral("linearGradient"),
        QStringLiteral("radialGradient"), QStringLiteral("stop"), QStringLiteral("clipPath"),
        QStringLiteral("mask"), QStringLiteral("title"), QStringLiteral("desc"),
    };
    return names;
}

// Names such as style, class, href and xlink:href are absent and therefore refused, even though
// the xlink namespace may be declared.
const QSet<QString> &allowedAttributes()
{
    static const QSet<QString> names = {
        QStringLiteral("xmlns"), QStringLiteral("xmlns:xlink"), QStringLiteral("viewBox"),
        QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("fill"),
        QStringLiteral("stroke"), QStringLiteral("stroke-width"),
        QStringLiteral("stroke-linecap"), QStringLiteral("stroke-linejoin"),
        QStringLiteral("stroke-miterlimit"), QStringLiteral("stroke-dasharray"),
        QStringLiteral("stroke-dashoffset"), QStringLiteral("fill-rule"),
        QStringLiteral("clip-rule"), QStringLiteral("opacity"), QStringLiteral("fill-opacity"),
        QStringLiteral("stroke-opacity"), QStringLiteral("d"), QStringLiteral("points"),
        QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x1"), QStringLiteral("x2"),
        QStringLiteral("y1"), QStringLiteral("y2"), QStringLiteral("cx"), QStringLiteral("cy"),
        QStringLiteral("r"), QStringLiteral("rx"), QStringLiteral("ry"),
        QStringLiteral("transform"), QStringLiteral("id"), QStringLiteral("offset"),
        QStringLiteral("stop-color"), QStringLiteral("stop-opacity"),
        QStringLiteral("gradientUnits"), QStringLiteral("gradientTransform"),
        QStringLiteral("spreadMethod"), QStringLiteral("clipPathUnits"),
        QStringLiteral("maskUnits"), QStringLiteral("maskContentUnits"),
        QStringLiteral("clip-path"), QStringLiteral("mask"),
        QStringLiteral("preserveAspectRatio"), QStringLiteral("role"),
        QStringLiteral("aria-label"), QStringLiteral("aria-hidden"),
    };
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

// `atEnd` also becomes true after an error, so the loop ends on broken input and `hasError` tells
// the two outcomes apart.
bool isWellFormed(const QString &svg)
{
    SvgReader reader(svg);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return !reader.hasError();
}

// Searches anywhere in the value, so even an aria-label containing "data:" is refused. A backslash
// is refused as well, since a CSS escape could spell a scheme in a way this search would miss.
bool referencesOutside(const QString &value)
{
    static const char *const schemes[] = {"http:", "https:", "data:", "javascript:", "file:"};
    for (const char *scheme : schemes) {
        if (value.contains(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return value.contains(QLatin1Char('\\'));
}

// The whole value has to be one unquoted reference: "url(#a)" passes, while "url('#a')" and
// "url(#a) red" do not.
bool isLocalReference(const QString &value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^url\\(#[A-Za-z_][A-Za-z0-9_.-]*\\)$"));
    return pattern.match(value).hasMatch();
}

void checkAttribute(const QXmlStreamAttribute &attribute)
{
    const QString name = attribute.qualifiedName().toString();
    const QString value = attribute.value().toString();
    if (!allowedAttributes().contains(name) && !name.startsWith(QLatin1String("data-"))) {
        fail("Unsupported icon SVG attribute.");
    }
    // This limit counts UTF-16 units, unlike the limit on the whole text, which counts UTF-8
    // bytes.
    if (name.toLower().startsWith(QLatin1String("on")) || value.size() > kMaxAttributeValueUnits) {
        fail("Unsupported icon SVG attribute.");
    }
    // Both namespace names contain "http:", so they must be settled before `referencesOutside`
    // runs; otherwise an icon declaring its namespace would be refused.
    if (name == QLatin1String("xmlns") || name == QLatin1String("xmlns:xlink")) {
        if (value != (name == QLatin1String("xmlns") ? kSvgNamespace : kXlinkNamespace)) {
            fail("Unsupported icon SVG namespace.");
        }
        return;
    }
    if (referencesOutside(value)) {
        fail("External icon SVG resource.");
    }
    // The search ignores case but the pattern does not, so "URL(#a)" is found here and then
    // refused.
    if (value.contains(QLatin1String("url("), Qt::CaseInsensitive) && !isLocalReference(value)) {
        fail("External icon SVG resource.");
    }
}

// Text is allowed only inside title and desc; white space between elements is not text.
bool allowsText(const QString &elementName)
{
    // Without a colon `lastIndexOf` gives -1, so the cut starts at 0 and keeps the whole name.
    const QString localName = elementName.mid(elementName.lastIndexOf(QLatin1Char(':')) + 1);
    return localName == QLatin1String("title") || localName == QLatin1String("desc");
}

} // namespace

void validateTarnelIconSvg(const QString &svg)
{
    // "<!" begins comments, CDATA and DOCTYPE, and "<?" the XML declaration and processing
    // instructions. With DOCTYPE ruled out, an icon cannot declare entities that expand while it
    // is read.
    if (svg.isEmpty() || svg.toUtf8().size() > kMaxSvgUtf8Bytes
        || svg.contains(QLatin1String("<!")) || svg.contains(QLatin1String("<?"))) {
        fail("Invalid icon SVG.");
    }
    // Well-formedness is decided on the whole text before any element is judged.
    if (!isWellFormed(svg)) {
        fail("Invalid icon SVG.");
    }

    // The text is known to be well formed by now, so each end tag below finds an entry to pop.
    SvgReader reader(svg);
    std::vector<bool> textAllowed; // one entry per open element; its size is depth + 1
    int elementCount = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QString name = reader.qualifiedName().toString();
            // An empty stack means that this element is the root.
            if (textAllowed.empty() && name != QLatin1String("svg")) {
                fail("Invalid icon SVG root.");
            }
            // The element is not pushed yet, so the stack size is its depth: 0 for the root, 32
            // for the deepest one accepted, while 33 is refused. The 4096th element still passes
            // and the 4097th does not.
            if (++elementCount > kMaxElements
                || static_cast<int>(textAllowed.size()) > kMaxDepthBelowRoot
                || !allowedElements().contains(name)) {
                fail("Unsupported icon SVG element.");
            }
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                checkAttribute(attribute);
            }
            // Only the innermost open element decides, so text in a g inside a title is refused.
            textAllowed.push_back(allowsText(name));
            break;
        }
        case QXmlStreamReader::EndElement:
            textAllowed.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // White space around the root arrives with an empty stack, where `back()` must not be
            // called.
            if (!textAllowed.empty() && !textAllowed.back()
                && !isBlank(reader.text().toString())) {
                fail("Unsupported icon SVG text.");
            }
            break;
        // The start and end of the document need no judgement, and comments, DTDs and processing
        // instructions were already refused by the raw text tests.
        default:
            break;
        }
    }
}

} // namespace korvane
