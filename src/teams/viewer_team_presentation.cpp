#include "teams/viewer_team_presentation.h"

#include "base/failure.h"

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
    for (const QString &piece : typed.split(separators, Qt::SkipEmptyParts)) {
        const QString address = piece.trimmed().toLower();
        if (!isRecipientAddress(address)) {
            throw FormatException(QStringLiteral("Preveri vse e-poštne naslove."));
        }
        if (addresses.contains(address)) {
            continue;
        }
        addresses.append(address);
        if (addresses.size() > kMaxViewerTeamRecipients) {
            throw FormatException(QStringLiteral("Naenkrat lahko povabiš največ 20 oseb."));
        }
    }
    if (addresses.isEmpty()) {
        throw FormatException(QStringLiteral("Vpiši vsaj en e-poštni naslov."));
    }
    return addresses;
}

QString viewerTeamDate(const Instant &instant)
{
    const QDateTime local = instant.toLocal().toDateTime().toLocalTime();
    return QStringLiteral("%1. %2. %3 %4:%5")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace korvane
