/*
 * Keeps a persistent date for each card key. Every observation is queued, and the first to run
 * loads the file into `m_dates`; each one then merges the shown keys into that map and rewrites
 * the file if a date was added or moved. The map is only added to or updated here, so cards that
 * are no longer shown keep their dates.
 */
#include "library/viewer_card_dates_store.h"

#include "base/files.h"
#include "base/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

ViewerCardDatesStore::ViewerCardDatesStore(QString file)
    : m_file(std::move(file))
{
}

ViewerCardDatesStore::~ViewerCardDatesStore() = default;

QString ViewerCardDatesStore::localKey(const QString &path)
{
    // Lower-casing makes spellings of one path that differ only in case share a date: "C:/A" and
    // "c:/a" both give "local:c:/a".
    return QStringLiteral("local:") + path.toLower();
}

QString ViewerCardDatesStore::cloudKey(const QString &ownerId, const QString &projectId)
{
    return QStringLiteral("cloud:") + ownerId + u':' + projectId;
}

QFuture<ViewerCardDateMap> ViewerCardDatesStore::observe(
    const QStringList &keys, const ViewerCardDateMap &known)
{
    // The lists are captured by value because the work may run after the caller's own are gone.
    return m_mutations.enqueue([this, keys, known] { return observeNow(keys, known); });
}

// Entries of other forms are skipped; a failure part way keeps what was read before it.
void ViewerCardDatesStore::loadOnce()
{
    if (m_loaded) {
        return;
    }
    // Set before reading, so a file that fails to load is not tried again by later observations.
    m_loaded = true;
    QFile file(m_file);
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileBytes) {
        m_keepDamaged = true;
        return;
    }
    // Asking for one byte over the limit reveals a file that grew after the size check above.
    const QByteArray bytes = file.read(kMaximumFileBytes + 1);
    try {
        if (bytes.size() > kMaximumFileBytes) {
            throw FormatException(QStringLiteral("The card dates file is too large."));
        }
        const Json value = parseJson(bytes);
        if (!value.is_object()) {
            throw FormatException(QStringLiteral("The card dates file is not an object."));
        }
        for (const auto &[key, date] : value.items()) {
            if (!date.is_string()) {
                continue;
            }
            if (const auto instant = parseIso8601(qStringFromJson(date))) {
                m_dates.insert(QString::fromStdString(key), instant->toUtc());
            }
        }
    } catch (const std::exception &) {
        m_keepDamaged = true;
    }
}

ViewerCardDateMap ViewerCardDatesStore::observeNow(
    const QStringList &keys, const ViewerCardDateMap &known)
{
    loadOnce();
    bool changed = false;
    for (const QString &key : keys) {
        const auto stored = m_dates.constFind(key);
        const auto given = known.constFind(key);
        if (given != known.constEnd()) {
            const Instant date = given->toUtc();
            // A known date wins over a stored one, so a card first stamped with the current time
            // is corrected once its real date is supplied. Comparing moments avoids a rewrite when
            // the date is unchanged.
            if (stored == m_dates.constEnd() || !stored->isSameMoment(date)) {
                m_dates.insert(key, date);
                changed = true;
            }
        } else if (stored == m_dates.constEnd()) {
            m_dates.insert(key, Instant::now().toUtc());
            changed = true;
        }
    }
    if (changed) {
        Json value = Json::object();
        for (auto it = m_dates.constBegin(); it != m_dates.constEnd(); ++it) {
            value[it.key().toStdString()] = jsonString(formatIso8601Utc(it.value()));
        }
        try {
            QDir().mkpath(QFileInfo(m_file).path());
            writeFileAtomically(m_file, writeJsonBytes(value),
                AtomicWriteOptions{ .temporaryPath = m_file + QStringLiteral(".tmp"),
                    .backup = m_keepDamaged ? AtomicBackup::copy : AtomicBackup::none });
            // Cleared only after a successful write: if the write throws, the next attempt still
            // asks for the backup.
            m_keepDamaged = false;
        } catch (const std::exception &) {
            // Ignored: the dates stay in memory and the next change writes them again.
        }
    }
    return m_dates;
}

} // namespace korvane
