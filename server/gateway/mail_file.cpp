#include "gateway/mail_file.h"

#include "gateway/pg_connection.h"

#include <QDateTime>
#include <QFile>

#include <mutex>

namespace korvane::server {
namespace {

// Letters taken in one delivery, per outbox.
constexpr int lettersPerDelivery = 100;

// A header value on one line, whatever the row holds.
QByteArray headerValue(const PgValue &value)
{
    QByteArray text = QByteArray::fromStdString(value.value_or(std::string()));
    text.replace('\r', ' ').replace('\n', ' ');
    return text;
}

// mbox: a line that starts with "From " inside a body would start a new letter.
QByteArray mboxBody(const PgValue &value)
{
    QByteArray body = QByteArray::fromStdString(value.value_or(std::string()));
    body.replace("\r\n", "\n");
    QByteArray quoted;
    for (const QByteArray &line : body.split('\n')) {
        quoted += (line.startsWith("From ") ? ">" + line : line) + '\n';
    }
    return quoted;
}

QByteArray letter(const std::vector<PgValue> &row)
{
    const QDateTime written =
        QDateTime::fromString(QString::fromStdString(row[4].value_or(std::string())), Qt::ISODate);
    const QDateTime when = written.isValid() ? written.toUTC() : QDateTime::currentDateTimeUtc();
    return "From korvane-cloud " + when.toString(u"ddd MMM d hh:mm:ss yyyy"_qs).toLatin1() + '\n'
        + "Date: " + when.toString(Qt::RFC2822Date).toLatin1() + '\n' + "To: " + headerValue(row[0])
        + '\n' + "Subject: " + headerValue(row[1]) + '\n' + "MIME-Version: 1.0\n"
        + "Content-Type: " + headerValue(row[3]) + "; charset=utf-8\n"
        + "Content-Transfer-Encoding: 8bit\n\n" + mboxBody(row[2]) + '\n';
}

} // namespace

int deliverLettersToFile(PgConnection &connection, const QString &mailFile)
{
    // Workers deliver side by side; their letters must not interleave in the file.
    static std::mutex appending;
    return inTransaction(connection, [&] {
        const PgRows letters = connection.exec(
            "SELECT recipient, subject, body, content_type, "
            "to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
            "FROM auth.take_letters($1)",
            { std::to_string(lettersPerDelivery) });
        if (letters.empty()) {
            return 0;
        }
        QByteArray text;
        for (const auto &row : letters.rows) {
            text += letter(row);
        }
        const std::lock_guard lock(appending);
        QFile file(mailFile);
        if (!file.open(QIODevice::Append) || file.write(text) != text.size() || !file.flush()) {
            // The letters stay undelivered: the transaction rolls back.
            throw std::runtime_error("cannot append to the mail file");
        }
        return int(letters.rows.size());
    });
}

} // namespace korvane::server
