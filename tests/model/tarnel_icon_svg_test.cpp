/*
 * Feeds whole SVG texts to validateTarnelIconSvg, which returns quietly for an accepted icon and
 * throws a FormatException for a refused one. The helpers wrap a body in a root element or
 * generate deep and long documents, and refusal() turns the outcome into an optional message. A
 * single table then pairs each document with the exact message it must give. Because the messages
 * differ by kind of problem, the table also fixes which check wins when a document breaks several
 * rules.
 */
#include "model/tarnel_icon_svg.h"

#include "base/failure.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

using namespace korvane;

namespace {

// This root declares the SVG namespace but no xlink prefix; cases about xlink declarations or
// other roots write out their own.
const QString kOpen =
    QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">");
const QString kClose = QStringLiteral("</svg>");

QString icon(const QString &body)
{
    return kOpen + body + kClose;
}

// The message of the refusal, or nothing when the SVG passes.
std::optional<QString> refusal(const QString &svg)
{
    // Just FormatException is caught, so an exception of an unrelated type fails the test and is
    // not taken for a refusal.
    try {
        validateTarnelIconSvg(svg);
        return std::nullopt;
    } catch (const FormatException &error) {
        return error.message();
    }
}

// The root is not counted: nested(32) has 33 elements on its deepest path and is the deepest that
// passes.
QString nested(int levelsBelowRoot)
{
    QString body;
    for (int i = 0; i < levelsBelowRoot; ++i) {
        body += QStringLiteral("<g>");
    }
    for (int i = 0; i < levelsBelowRoot; ++i) {
        body += QStringLiteral("</g>");
    }
    return icon(body);
}

// The root counts as one of the total, hence one child fewer: 4096 is the root and 4095 empty
// groups.
QString withElements(int total)
{
    return icon(QStringLiteral("<g/>").repeated(total - 1));
}

struct SvgCase
{
    const char *name;
    QString svg;
    const char *message; // nullptr: passes
};

} // namespace

TEST(TarnelIconSvg, AcceptsOrRefusesWithItsMessage)
{
    // Accepted cases come first, then refusals grouped by message. Malformed XML outranks other
    // problems: a script element followed by an unclosed group is reported as invalid, not as an
    // unsupported element. Limits are tried on both sides where a pair is listed, such as 32 and
    // 33 levels or 4096 and 4097 elements. References must have the exact form url(#id); a blank,
    // upper case or a file name makes them external. Schemes and backslashes are refused in id and
    // data attributes too. Text is accepted in title and desc, while elsewhere white space alone
    // passes.
    const SvgCase cases[] = {
        { "plain path icon", icon(QStringLiteral("<path d=\"M12 2L2 22h20z\" fill=\"#000\"/>")),
            nullptr },
        { "gradient with local reference",
            icon(QStringLiteral(
                "<defs><linearGradient id=\"g1\"><stop offset=\"0\" stop-color=\"red\"/>"
                "</linearGradient></defs><rect width=\"4\" height=\"4\" fill=\"url(#g1)\"/>")),
            nullptr },
        { "xlink namespace",
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"/>"),
            nullptr },
        { "data attribute", icon(QStringLiteral("<g data-anything=\"on\"/>")), nullptr },
        { "title text", icon(QStringLiteral("<title>Vrata</title><desc> a </desc>")), nullptr },
        { "white space between elements",
            icon(QStringLiteral("\n  <g>\n    <path d=\"M0 0\"/>\n  </g>\n")), nullptr },
        { "entity in title", icon(QStringLiteral("<title>A &amp; B</title>")), nullptr },
        { "32 levels below the root", nested(32), nullptr },
        { "4096 elements", withElements(4096), nullptr },

        { "empty", QString(), "Invalid icon SVG." },
        { "doctype", QStringLiteral("<!DOCTYPE svg>") + icon(QString()), "Invalid icon SVG." },
        { "XML declaration", QStringLiteral("<?xml version=\"1.0\"?>") + icon(QString()),
            "Invalid icon SVG." },
        { "comment", icon(QStringLiteral("<!-- hi -->")), "Invalid icon SVG." },
        { "not well-formed", icon(QStringLiteral("<g>")), "Invalid icon SVG." },
        { "malformed after a bad element", icon(QStringLiteral("<script/><g>")),
            "Invalid icon SVG." },
        { "undefined entity", icon(QStringLiteral("<title>&nbsp;</title>")), "Invalid icon SVG." },
        { "too large", icon(QStringLiteral("<title>%1</title>").arg(QString(65536, u'a'))),
            "Invalid icon SVG." },
        { "prefixed root", QStringLiteral("<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"/>"),
            "Invalid icon SVG root." },
        { "other root", QStringLiteral("<html/>"), "Invalid icon SVG root." },
        { "upper-case root", QStringLiteral("<SVG/>"), "Invalid icon SVG root." },
        { "script element", icon(QStringLiteral("<script>alert(1)</script>")),
            "Unsupported icon SVG element." },
        { "foreign object", icon(QStringLiteral("<foreignObject/>")),
            "Unsupported icon SVG element." },
        { "33 levels below the root", nested(33), "Unsupported icon SVG element." },
        { "4097 elements", withElements(4097), "Unsupported icon SVG element." },
        { "style attribute", icon(QStringLiteral("<g style=\"fill:red\"/>")),
            "Unsupported icon SVG attribute." },
        { "event handler", icon(QStringLiteral("<g onload=\"x()\"/>")),
            "Unsupported icon SVG attribute." },
        { "external href", icon(QStringLiteral("<path xlink:href=\"http://example.com/a.svg\"/>")),
            "Unsupported icon SVG attribute." },
        { "overlong value", icon(QStringLiteral("<path d=\"%1\"/>").arg(QString(48001, u'0'))),
            "Unsupported icon SVG attribute." },
        { "foreign namespace", QStringLiteral("<svg xmlns=\"http://example.com/svg\"/>"),
            "Unsupported icon SVG namespace." },
        { "wrong xlink namespace",
            QStringLiteral("<svg xmlns:xlink=\"http://www.w3.org/2000/svg\"/>"),
            "Unsupported icon SVG namespace." },
        { "external fill", icon(QStringLiteral("<path fill=\"url(https://example.com/#a)\"/>")),
            "External icon SVG resource." },
        { "data scheme", icon(QStringLiteral("<g data-x=\"DATA:text/plain,x\"/>")),
            "External icon SVG resource." },
        { "javascript scheme", icon(QStringLiteral("<g id=\"javascript:x\"/>")),
            "External icon SVG resource." },
        { "backslash", icon(QStringLiteral("<g id=\"a\\b\"/>")), "External icon SVG resource." },
        { "blank in reference", icon(QStringLiteral("<path fill=\"url( #g1)\"/>")),
            "External icon SVG resource." },
        { "upper-case url", icon(QStringLiteral("<path fill=\"URL(#g1)\"/>")),
            "External icon SVG resource." },
        { "reference to another file", icon(QStringLiteral("<path fill=\"url(other.svg#g1)\"/>")),
            "External icon SVG resource." },
        { "text in a group", icon(QStringLiteral("<g>Vrata</g>")), "Unsupported icon SVG text." },
        { "text in the root", icon(QStringLiteral("x")), "Unsupported icon SVG text." },
    };
    for (const SvgCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::optional<QString> message = refusal(testCase.svg);
        // The message that came back is printed, so a wrongly refused icon shows which check
        // stopped it.
        if (testCase.message == nullptr) {
            EXPECT_FALSE(message.has_value()) << message.value_or(QString()).toStdString();
        } else {
            // A wrongly accepted icon appears as "(passed)", which keeps it apart from a refusal
            // with the wrong message. Both sides are turned into UTF-8 strings for a readable
            // report.
            EXPECT_EQ(message.value_or(QStringLiteral("(passed)")).toStdString(), testCase.message);
        }
    }
}
