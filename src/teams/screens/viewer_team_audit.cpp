/*
 * Turns access history entries into readable Slovenian text and into a CSV document.
 * viewerTeamAuditCsv writes the header and then one row per entry, taking the action text from
 * viewerTeamAuditAction; the helpers between them format the time, quote a cell and join a row.
 * Every cell, header included, passes through csvCell, so quoting and the guard against formulas
 * are kept in one place. Nothing is stored between calls except the constant table of action
 * texts.
 */
#include "teams/screens/viewer_team_audit.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace korvane {

QString viewerTeamAuditAction(const QString &code)
{
    // Built once, at the first call. Several codes share one text, such as "invited" and
    // "invitation_created", so the text cannot be turned back into a code.
    static const QHash<QString, QString> texts{
        { QStringLiteral("team_created"), QStringLiteral("Ekipa je ustvarjena") },
        { QStringLiteral("invited"), QStringLiteral("Povabilo je izdano") },
        { QStringLiteral("invitation_created"), QStringLiteral("Povabilo je izdano") },
        { QStringLiteral("invitation_updated"),
            QStringLiteral("Projekti povabila so spremenjeni") },
        { QStringLiteral("invitation_renewed"), QStringLiteral("Povabilo je obnovljeno") },
        { QStringLiteral("invitation_accepted"), QStringLiteral("Povabilo je sprejeto") },
        { QStringLiteral("invitation_revoked"), QStringLiteral("Povabilo je preklicano") },
        { QStringLiteral("member_revoked"), QStringLiteral("Član je odstranjen") },
        { QStringLiteral("member_role_changed"), QStringLiteral("Vloga člana je spremenjena") },
        { QStringLiteral("project_attached"), QStringLiteral("Projekt je dodan v ekipo") },
        { QStringLiteral("project_granted"), QStringLiteral("Ogled projekta je dovoljen") },
        { QStringLiteral("project_access_granted"), QStringLiteral("Ogled projekta je dovoljen") },
        { QStringLiteral("project_access_expiry_changed"),
            QStringLiteral("Veljavnost dostopa je spremenjena") },
        { QStringLiteral("project_expiry_changed"),
            QStringLiteral("Veljavnost dostopa je spremenjena") },
        { QStringLiteral("project_revoked"), QStringLiteral("Dostop do projekta je preklican") },
        { QStringLiteral("project_access_revoked"),
            QStringLiteral("Dostop do projekta je preklican") },
        { QStringLiteral("invitation_email_sent"),
            QStringLiteral("Povabilo je poslano po e-pošti") },
        { QStringLiteral("invitation_reminder_sent"),
            QStringLiteral("Opomnik je poslan po e-pošti") },
        { QStringLiteral("reminder_requested"), QStringLiteral("Ročni opomnik je zahtevan") },
    };
    return texts.value(code, QStringLiteral("Dostopi ekipe so posodobljeni"));
}

namespace {

// The time in UTC: milliseconds always, microseconds only when they are not zero.
QString csvTime(const Instant &instant)
{
    const qint64 micros = instant.microsecondsSinceEpoch;
    // Division in C++ rounds towards zero, so times before 1970 need a shift to round down. For -1
    // microsecond, (-1 - 999999) / 1000000 gives -1 second and the fraction becomes 999999, which
    // prints as 23:59:59.999999. Plain division would give second 0 and a negative fraction.
    const qint64 seconds = micros >= 0 ? micros / 1'000'000 : (micros - 999'999) / 1'000'000;
    const qint64 fraction = micros - seconds * 1'000'000;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // Padding to three digits keeps the place value: a fraction of 7000 microseconds becomes
    // ".007", and 7005 becomes ".007005" with the step below.
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral(".%1").arg(fraction / 1000, 3, 10, QLatin1Char('0'));
    if (fraction % 1000 != 0) {
        text += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
    }
    return text + u'Z';
}

// Returns the value in double quotes, ready to be joined. A cell that a spreadsheet could take for
// a formula is made plain text first.
QString csvCell(const QString &value)
{
    QString text = value;
    // Leading white space is skipped only for the test and stays in the cell: "  =1+2" is written
    // as "'  =1+2", with the apostrophe before the blanks.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace()) {
        ++start;
    }
    const bool formula = start < text.size()
        && (text.at(start) == u'=' || text.at(start) == u'+' || text.at(start) == u'@'
            || text.at(start) == u'-');
    const bool control = !text.isEmpty()
        && (text.front() == u'\t' || text.front() == u'\r' || text.front() == u'\n');
    if (formula || control) {
        text.prepend(u'\'');
    }
    // Quotes inside the text are doubled before the outer pair is added; in the other order the
    // outer quotes would be doubled too. The value a"b becomes "a""b".
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString csvRow(const QStringList &cells)
{
    QStringList quoted;
    for (const QString &cell : cells) {
        quoted.append(csvCell(cell));
    }
    return quoted.join(u';') + QStringLiteral("\r\n");
}

} // namespace

QString viewerTeamAuditCsv(const QList<ViewerTeamAuditEntry> &entries)
{
    // The byte order mark comes first so that a spreadsheet recognises the encoding and shows
    // letters such as Č correctly. With no entries the result is this mark and the header row.
    QString csv(QChar(0xFEFF));
    csv += csvRow({ QStringLiteral("Čas"), QStringLiteral("Dejanje"), QStringLiteral("Uredil"),
        QStringLiteral("Član / prejemnik"), QStringLiteral("Projekt") });
    for (const ViewerTeamAuditEntry &entry : entries) {
        // The cells must keep the order of the header above. A missing e-mail or project name
        // becomes an empty quoted cell, so every row has five.
        csv += csvRow({ csvTime(entry.createdAt), viewerTeamAuditAction(entry.action),
            entry.actorEmail.value_or(QString()), entry.targetEmail.value_or(QString()),
            entry.projectName.value_or(QString()) });
    }
    return csv;
}

} // namespace korvane
