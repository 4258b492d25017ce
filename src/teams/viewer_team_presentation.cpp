/*
 * Parses the recipients typed into the invitation form and words dates, counts, statuses and roles
 * in Slovenian for the team screens. The parser splits the text, lets isRecipientAddress judge
 * each piece and stops with a FormatException, whose message is user-facing text, at the first
 * problem in typed order. The other functions turn one value into text. Nothing is kept between
 * calls except the compiled regular expressions.
 */
#include "teams/viewer_team_presentation.h"

#include "base/failure.h"
#include "teams/viewer_team_invitation.h"

#include <QDateTime>
#include <QRegularExpression>

namespace korvane {

namespace {

constexpr qsizetype kMaxRecipientLength = 254;

bool isRecipientAddress(const QString &address)
{
    static const QRegularExpression form(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (address.size() > kMaxRecipientLength) {
        return false;
    }
    // The pattern bars white space but not other control characters such as U+0001, and its "$"
    // would accept a final line break; this loop refuses both.
    for (const QChar character : address) {
        if (character.unicode() <= 0x20 || character.unicode() == 0x7f) {
            return false;
        }
    }
    return form.match(address).hasMatch();
}

} // namespace

QList<QString> parseViewerTeamRecipients(const QString &typed)
{
    static const QRegularExpression separators(
        QStringLiteral("[,;\\s]+"), QRegularExpression::UseUnicodePropertiesOption);
    QList<QString> addresses;
    // Skipping empty parts lets text begin or end with a separator without yielding an empty
    // address, which would be refused as malformed.
    for (const QString &piece : typed.split(separators, Qt::SkipEmptyParts)) {
        const QString address = piece.trimmed().toLower();
        if (!isRecipientAddress(address)) {
            throw FormatException(QStringLiteral("Preveri vse e-poštne naslove."));
        }
        if (addresses.contains(address)) {
            continue;
        }
        addresses.append(address);
        // Repeats have already been skipped, so 20 addresses with one typed twice still pass; the
        // 21st different one makes the size 21 and fails.
        if (addresses.size() > kMaxViewerTeamRecipients) {
            throw FormatException(QStringLiteral("Naenkrat lahko povabiš največ 20 oseb."));
        }
    }
    // Reached with an empty list when the text was empty or held nothing but separators.
    if (addresses.isEmpty()) {
        throw FormatException(QStringLiteral("Vpiši vsaj en e-poštni naslov."));
    }
    return addresses;
}

QString viewerTeamDate(const Instant &instant)
{
    const QDateTime local = instant.toLocal().toDateTime().toLocalTime();
    // Each arg call fills the lowest-numbered marker left, so the calls must keep the order of the
    // pattern. Width 2 with "0" as fill turns minute 7 into "07".
    return QStringLiteral("%1. %2. %3 %4:%5")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString viewerTeamProjectCount(qint64 count)
{
    // The last two digits decide, not the last one: 104 leaves 4 and gives "projekti", while 111
    // leaves 11 and gives "projektov", as does 0.
    const qint64 lastTwo = count % 100;
    const QString noun = lastTwo == 1  ? QStringLiteral("projekt")
        : lastTwo == 2                 ? QStringLiteral("projekta")
        : lastTwo == 3 || lastTwo == 4 ? QStringLiteral("projekti")
                                       : QStringLiteral("projektov");
    return QString::number(count) + u' ' + noun;
}

QString viewerTeamInvitationStatusLabel(const ViewerTeamInvitation &invitation, const Instant &now)
{
    switch (invitation.status) {
    case ViewerTeamInvitationStatus::pending:
        // The stored status can still be pending after the expiry has passed, so `now` decides
        // between the two labels.
        return invitation.isPending(now) ? QStringLiteral("Vabljen") : QStringLiteral("Poteklo");
    case ViewerTeamInvitationStatus::accepted:
        return QStringLiteral("Sprejeto");
    case ViewerTeamInvitationStatus::revoked:
        return QStringLiteral("Preklicano");
    case ViewerTeamInvitationStatus::expired:
        return QStringLiteral("Poteklo");
    }
    // Reached just for a value outside the enumerators. Without a default case, compilers can warn
    // when a new status is not handled.
    return {};
}

QString viewerTeamRoleLabel(ViewerTeamRole role)
{
    switch (role) {
    case ViewerTeamRole::owner:
        return QStringLiteral("Lastnik");
    case ViewerTeamRole::admin:
        return QStringLiteral("Skrbnik");
    case ViewerTeamRole::member:
        return QStringLiteral("Član");
    }
    return {};
}

QString viewerTeamEmailStatusText(ViewerTeamEmailStatus status)
{
    switch (status) {
    case ViewerTeamEmailStatus::notSent:
        return QStringLiteral("E-pošta še ni poslana.");
    case ViewerTeamEmailStatus::sending:
        return QStringLiteral("Pošiljanje je v obdelavi. Osveži stanje čez nekaj trenutkov.");
    case ViewerTeamEmailStatus::sent:
        return QStringLiteral(
            "Poštni strežnik je povabilo sprejel; prejem v nabiralnik še ni potrjen.");
    // Kept apart from failed: the e-mail may have gone out, so the text tells the user to check
    // with the recipient and not send again.
    case ViewerTeamEmailStatus::uncertain:
        return QStringLiteral("Izid pošiljanja ni potrjen. Preveri prejem pri uporabniku; "
                              "povabila ne pošiljaj znova.");
    case ViewerTeamEmailStatus::failed:
        return QStringLiteral("E-pošta ni bila poslana.");
    }
    return {};
}

} // namespace korvane
