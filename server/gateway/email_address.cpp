#include "gateway/email_address.h"

#include <QUrl>

namespace korvane::server {
namespace {

// RFC 5321 4.5.3.1: a local part of at most 64 octets, a path of at most 256 with its angle
// brackets, a domain label of at most 63.
constexpr qsizetype maxLocalBytes = 64;
constexpr qsizetype maxAddressBytes = 254;
constexpr qsizetype maxLabelBytes = 63;

// Code points that show nothing or a blank where a letter seems to be, so that an address
// holding one looks like another's: Unicode's default-ignorable code points, the Hangul fillers
// among them. Most are format characters (refused by their category below too), but the
// variation selectors, the combining grapheme joiner and the fillers are marks and letters.
struct InvisibleRange
{
    char32_t first;
    char32_t last;
    const char *reason;
};
constexpr InvisibleRange invisibleRanges[] = {
    { 0x00ad, 0x00ad, "soft hyphen: shown only where a line breaks" },
    { 0x034f, 0x034f, "combining grapheme joiner: joins nothing visibly" },
    { 0x061c, 0x061c, "Arabic letter mark: sets a direction" },
    { 0x115f, 0x1160, "Hangul choseong and jungseong fillers: blank" },
    { 0x17b4, 0x17b5, "Khmer inherent vowels: not shown" },
    { 0x180b, 0x180f, "Mongolian variation selectors and vowel separator" },
    { 0x200b, 0x200f, "zero-width space, joiners and direction marks" },
    { 0x202a, 0x202e, "direction embeddings and overrides" },
    { 0x2060, 0x206f, "word joiner, invisible operators, direction isolates" },
    { 0x3164, 0x3164, "Hangul filler: blank" },
    { 0xfe00, 0xfe0f, "variation selectors: change only a glyph's look" },
    { 0xfeff, 0xfeff, "zero-width no-break space (byte order mark)" },
    { 0xffa0, 0xffa0, "halfwidth Hangul filler: blank" },
    { 0xfff0, 0xfff8, "reserved as ignorable" },
    { 0x1bca0, 0x1bca3, "shorthand format controls" },
    { 0x1d173, 0x1d17a, "musical beam, tie and slur controls" },
    { 0xe0000, 0xe0fff, "tags and supplementary variation selectors" },
};

bool isInvisible(char32_t c)
{
    for (const InvisibleRange &range : invisibleRanges) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

// Characters that no mail system takes in an address, and that would otherwise make one
// mailbox look like many: every kind of space and line break, controls, invisible characters
// (above), surrogates, private and unassigned code points, and U+FFFD, which stands for bytes
// that were no text.
bool isRefused(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return c == 0xfffd || isInvisible(c);
    }
}

// RFC 5322's atext; beyond ASCII, RFC 6531 lets UTF-8 mail take any character that is left.
bool isAtomCharacter(char32_t c)
{
    static const QString symbols = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
        || (c >= u'0' && c <= u'9') || symbols.contains(QChar(char16_t(c)));
}

// Atoms joined by single dots, none at either end.
bool isDotAtom(const QString &text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const QString &atom : text.split(u'.')) {
        if (atom.isEmpty()) {
            return false;
        }
        for (const char32_t c : atom.toUcs4()) {
            if (!isAtomCharacter(c)) {
                return false;
            }
        }
    }
    return true;
}

// A quoted local part names the mailbox of its unquoted content where that content needs no
// quoting ("ana"@x is ana@x); one that does need it names a mailbox we do not serve.
std::optional<QString> unquotedLocalPart(const QString &local)
{
    if (local.size() < 2 || !local.startsWith(u'"') || !local.endsWith(u'"')) {
        return isDotAtom(local) ? std::optional(local) : std::nullopt;
    }
    QString content;
    for (qsizetype index = 1; index < local.size() - 1; ++index) {
        if (local[index] == u'\\' && index + 1 < local.size() - 1) {
            ++index;
        } else if (local[index] == u'\\' || local[index] == u'"') {
            return std::nullopt;
        }
        content += local[index];
    }
    return isDotAtom(content) ? std::optional(content) : std::nullopt;
}

// A host name's labels: letters, digits and inner hyphens, at least two labels, the last not a
// number (no address literal).
bool isHostName(const QByteArray &domain)
{
    const QList<QByteArray> labels = domain.split('.');
    if (labels.size() < 2) {
        return false;
    }
    for (const QByteArray &label : labels) {
        if (label.isEmpty() || label.size() > maxLabelBytes || label.startsWith('-')
            || label.endsWith('-')) {
            return false;
        }
        for (const char c : label) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
                return false;
            }
        }
    }
    bool numeric = false;
    labels.back().toLong(&numeric);
    return !numeric;
}

// The domain's ASCII form: the root's trailing dot dropped (it names the same domain), an
// internationalised name in its "xn--" form, in lower case.
std::optional<QString> asciiDomain(QString domain)
{
    if (domain.endsWith(u'.')) {
        domain.chop(1);
    }
    if (domain.isEmpty() || domain.startsWith(u'[')) {
        return std::nullopt;
    }
    const QByteArray ascii = QUrl::toAce(domain, QUrl::IgnoreIDNWhitelist).toLower();
    if (!isHostName(ascii)) {
        return std::nullopt;
    }
    return QString::fromLatin1(ascii);
}

QString withoutAsciiSpaceAround(const QString &text)
{
    static const QString spaces = QStringLiteral(" \t\r\n");
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && spaces.contains(text[first])) {
        ++first;
    }
    while (end > first && spaces.contains(text[end - 1])) {
        --end;
    }
    return text.mid(first, end - first);
}

} // namespace

std::optional<QString> canonicalEmailAddress(const QString &text)
{
    const QString address = withoutAsciiSpaceAround(text).normalized(QString::NormalizationForm_C);
    for (const char32_t c : address.toUcs4()) {
        if (isRefused(c)) {
            return std::nullopt;
        }
    }
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0) {
        return std::nullopt;
    }
    const std::optional<QString> local = unquotedLocalPart(address.left(at));
    const std::optional<QString> domain = asciiDomain(address.mid(at + 1));
    if (!local || !domain) {
        return std::nullopt;
    }
    // Lower case can leave a sequence that NFC composes: composed again, the form is its own
    // canonical form, which the stored addresses' rewrite relies on.
    const QString canonical =
        (local->toLower() + u'@' + *domain).normalized(QString::NormalizationForm_C);
    if (local->toUtf8().size() > maxLocalBytes || canonical.toUtf8().size() > maxAddressBytes) {
        return std::nullopt;
    }
    return canonical;
}

} // namespace korvane::server
