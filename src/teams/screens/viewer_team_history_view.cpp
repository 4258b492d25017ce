/*
 * Builds the access history page in a single pass and exports the filtered rows as CSV. The
 * constructor reads the shared state to lay out filters, buttons and cards; a later edit only
 * writes to that state and calls its changed callback, so showing the result is up to whoever set
 * the callback. viewerTeamVisibleHistory decides what passes, for the cards and the export alike.
 * An export raises the exporting flag, waits for the file dialog and ends in finishExport, which
 * lowers it again. The dialog and picker callbacks hold the state weakly and do nothing once it is
 * gone.
 */
#include "teams/screens/viewer_team_history_view.h"

#include "base/failure.h"
#include "base/files.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "shell/page/file_dialog_service.h"
#include "teams/screens/date_picker.h"
#include "teams/screens/viewer_team_audit.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"
#include "teams/viewer_team_presentation.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr int kTwoPerRowFrom = 580;
const QString kSuggestedName = QStringLiteral("Korvane-zgodovina-dostopov.csv");
const QString kExportFailed = QStringLiteral("Izvoza ni mogoče shraniti. Poskusi znova.");

// A blank filter passes everything, including entries that lack the value. Once something is
// typed, a missing value no longer matches. The test is a substring search in lower case, so " ANA
// " finds "Jana".
bool matches(const std::optional<QString> &value, const QString &filter)
{
    const QString wanted = filter.trimmed().toLower();
    if (wanted.isEmpty()) {
        return true;
    }
    return value && value->toLower().contains(wanted);
}

qint64 localMidnight(QDate day)
{
    // The milliseconds are multiplied by 1000 because entry times are compared in microseconds.
    // The QDateTime is in local time, so a day filter follows the user's calendar day, not the UTC
    // one.
    return QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch() * 1000;
}

// The day as the team screens write dates, without the time.
QString dayText(QDate day)
{
    return QStringLiteral("%1. %2. %3").arg(day.day()).arg(day.month()).arg(day.year());
}

// Uses the injected clock when there is one and the system clock otherwise, and takes the date in
// local time to agree with localMidnight.
QDate today(const std::function<Instant()> &now)
{
    return (now ? now() : Instant::now()).toDateTime().toLocalTime().date();
}

// The common end of an export that reached the dialog, whether it was saved, cancelled or failed.
// The message is kept only if exporting is still allowed at this moment, but the flag is lowered
// regardless; otherwise exportShown would refuse every later export with this state.
void finishExport(const std::shared_ptr<ViewerTeamHistoryState> &state,
    const std::function<bool()> &canExport, std::optional<QString> message)
{
    if (message && canExport && canExport()) {
        state->exportMessage = message;
    }
    state->exporting = false;
    if (state->changed) {
        state->changed();
    }
}

// The bytes are fixed before the dialog opens, so changing a filter while it is open does not
// change what gets written. The callback owns copies of the options and bytes, because it may run
// after this function has returned.
void askWhere(const ViewerTeamHistoryViewOptions &options,
    const std::weak_ptr<ViewerTeamHistoryState> &weak, QWidget *over, const QString &suggested,
    const QByteArray &bytes)
{
    const FileSaveRequest request{ .confirmButtonText = QStringLiteral("Izvozi"),
        .typeGroups = { { QStringLiteral("CSV"), { QStringLiteral("csv") } } },
        .suggestedName = suggested };
    // A file at the path with ".csv" appended is replaced only when the user confirmed it too.
    options.fileDialog->chooseFileToSaveWithExtension(request, QStringLiteral("csv"), over,
        [options, weak, bytes](const std::optional<QString> &path) {
            const std::shared_ptr<ViewerTeamHistoryState> state = weak.lock();
            if (!state) {
                return; // the page is gone
            }
            // Permission is asked again here since it can change while the dialog is open. A
            // cancelled dialog takes the same path and ends without a message.
            if (!path || !options.canExport || !options.canExport()) {
                finishExport(state, options.canExport, std::nullopt);
                return;
            }
            try {
                writeFileAtomically(
                    *path, bytes, AtomicWriteOptions{ .backup = AtomicBackup::setAside });
            } catch (const Failure &) {
                finishExport(state, options.canExport, kExportFailed);
                return;
            }
            finishExport(state, options.canExport, QStringLiteral("Prikazani zapisi so izvoženi."));
        });
}

} // namespace

QList<ViewerTeamAuditEntry> viewerTeamVisibleHistory(
    const QList<ViewerTeamAuditEntry> &entries, const ViewerTeamHistoryState &state)
{
    QList<ViewerTeamAuditEntry> visible;
    for (const ViewerTeamAuditEntry &entry : entries) {
        if (!matches(entry.actorEmail, state.actorFilter)
            || !matches(entry.targetEmail, state.targetFilter)
            || !matches(entry.projectName, state.projectFilter)) {
            continue;
        }
        // The action must equal the chosen code exactly, unlike the text filters above.
        if (state.actionFilter && *state.actionFilter != entry.action) {
            continue;
        }
        const qint64 at = entry.createdAt.microsecondsSinceEpoch;
        if (state.from && at < localMidnight(*state.from)) {
            continue;
        }
        // The last day counts in full: with 5 May chosen, entries pass until just before local
        // midnight of 6 May. Moving on by a calendar day instead of 24 hours keeps this right on
        // days when the clocks change. The two limits are tested separately, so a start later than
        // the end lets nothing through.
        if (state.until && at >= localMidnight(state.until->addDays(1))) {
            continue;
        }
        visible.append(entry);
    }
    return visible;
}

void ViewerTeamHistoryView::exportShown(const ViewerTeamHistoryViewOptions &options,
    const std::shared_ptr<ViewerTeamHistoryState> &state, QWidget *over)
{
    // The button's enabled state dates from when the page was built, so the conditions are checked
    // again at the click. The exporting flag keeps a second export from starting while the first
    // waits for its dialog.
    if (state->exporting || !options.canExport || !options.canExport() || !options.fileDialog) {
        return;
    }
    const QList<ViewerTeamAuditEntry> shown = viewerTeamVisibleHistory(options.entries, *state);
    if (shown.isEmpty()) {
        return;
    }
    // Set before the dialog is asked for, together with dropping the previous message, so a page
    // rebuilt by changed() shows the export as running.
    state->exporting = true;
    state->exportMessage.reset();
    if (state->changed) {
        state->changed();
    }
    askWhere(options, state, over, kSuggestedName, viewerTeamAuditCsv(shown).toUtf8());
}

ViewerTeamHistoryView::ViewerTeamHistoryView(ViewerTeamHistoryViewOptions options,
    std::shared_ptr<ViewerTeamHistoryState> state, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_state(std::move(state))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(8);
    // Holds the state by shared pointer, which also keeps the raw field pointers given to the text
    // filters below valid for as long as their callbacks exist.
    const auto changed = [state = m_state] {
        if (state->changed) {
            state->changed();
        }
    };
    page->addWidget(teamText(QStringLiteral("Pregled zadnjih 100 dogodkov ekipe. Izvoz upošteva "
                                            "spodnje filtre in vsebuje samo prikazane zapise.")));

    auto *filters = new QWidget;
    auto *grid = new QGridLayout(filters);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // A width of 580 gives two filters per row, 579 gives one.
    const int perRow = m_options.areaWidth >= kTwoPerRowFrom ? 2 : 1;
    QList<QWidget *> fields;
    const auto textFilter = [&](const QString &label, const QString &key, QString *value) {
        fields.append(teamSearch(label, key, *value, [value, changed](const QString &typed) {
            *value = typed;
            changed();
        }));
    };
    textFilter(
        QStringLiteral("Uredil"), QStringLiteral("team-history-actor"), &m_state->actorFilter);
    textFilter(QStringLiteral("Član ali prejemnik"), QStringLiteral("team-history-target"),
        &m_state->targetFilter);
    textFilter(
        QStringLiteral("Projekt"), QStringLiteral("team-history-project"), &m_state->projectFilter);
    // The empty code stands for all actions. The other choices come from all loaded entries rather
    // than the visible ones, so narrowing another filter does not remove actions from the list.
    QList<ViewerDropdownItem> actions{ { QString(), QStringLiteral("Vsa dejanja") } };
    QStringList codes;
    for (const ViewerTeamAuditEntry &entry : m_options.entries) {
        if (!codes.contains(entry.action)) {
            codes.append(entry.action);
        }
    }
    // Sorted by code, not by the label shown, so the labels need not appear in alphabetical order.
    std::sort(codes.begin(), codes.end());
    for (const QString &code : codes) {
        actions.append({ code, viewerTeamAuditAction(code) });
    }
    auto *action = new ViewerDropdownButtonFormField({ QStringLiteral("Dejanje"), {}, {} },
        m_state->actionFilter.value_or(QString()), actions,
        [state = m_state, changed](const QVariant &chosen) {
            const QString code = chosen.toString();
            state->actionFilter = code.isEmpty() ? std::nullopt : std::optional(code);
            changed();
        });
    action->setObjectName(QStringLiteral("team-history-action"));
    fields.append(action);
    for (int i = 0; i < fields.size(); ++i) {
        // With two per row, the fourth field (i = 3) lands in row 1, column 1.
        grid->addWidget(fields.at(i), i / perRow, i % perRow);
    }
    page->addWidget(filters);

    const QList<ViewerTeamAuditEntry> visible =
        viewerTeamVisibleHistory(m_options.entries, *m_state);
    QList<QWidget *> buttons{
        teamButton(
            m_state->from ? QStringLiteral("Od ") + dayText(*m_state->from)
                          : QStringLiteral("Od datuma"),
            [this] { pickDate(true); }, true, teamGlyphs::calendar,
            QStringLiteral("team-history-from")),
        teamButton(
            m_state->until ? QStringLiteral("Do ") + dayText(*m_state->until)
                           : QStringLiteral("Do datuma"),
            [this] { pickDate(false); }, true, teamGlyphs::calendar,
            QStringLiteral("team-history-until")),
    };
    // Offered only while a limit is set; it clears both limits but leaves the text and action
    // filters alone.
    if (m_state->from || m_state->until) {
        buttons.append(teamButton(
            QStringLiteral("Vsi datumi"),
            [state = m_state, changed] {
                state->from.reset();
                state->until.reset();
                changed();
            },
            true, std::nullopt, QStringLiteral("team-history-all-dates")));
    }
    const ViewerTeamHistoryViewOptions exported = m_options;
    buttons.append(teamButton(
        QStringLiteral("Izvozi prikazane (.csv)"),
        [exported, state = m_state, this] { exportShown(exported, state, window()); },
        !m_state->exporting && !visible.isEmpty() && m_options.canExport && m_options.canExport(),
        teamGlyphs::download, QStringLiteral("team-history-export")));
    page->addWidget(teamRow(buttons));
    page->addWidget(teamText(QStringLiteral("%1 od %2 naloženih zapisov")
                                 .arg(visible.size())
                                 .arg(m_options.entries.size())));
    if (m_state->exportMessage) {
        QLabel *message = teamText(*m_state->exportMessage);
        message->setObjectName(QStringLiteral("team-history-export-message"));
        page->addWidget(message);
    }
    if (visible.isEmpty()) {
        page->addWidget(teamText(QStringLiteral("Ni sprememb, ki ustrezajo filtrom.")));
    }
    for (const ViewerTeamAuditEntry &entry : visible) {
        QList<QWidget *> lines{ teamText(viewerTeamAuditAction(entry.action), true),
            teamText(viewerTeamDate(entry.createdAt)) };
        if (entry.actorEmail) {
            lines.append(teamText(QStringLiteral("Uredil: ") + *entry.actorEmail));
        }
        if (entry.targetEmail) {
            lines.append(teamText(QStringLiteral("Član / prejemnik: ") + *entry.targetEmail));
        }
        if (entry.projectName) {
            lines.append(teamText(QStringLiteral("Projekt: ") + *entry.projectName));
        }
        page->addWidget(teamCard(lines));
    }
    page->addStretch();
}

void ViewerTeamHistoryView::pickDate(bool from)
{
    if (!m_options.picker) {
        return;
    }
    // The picker reaches to the end of next year and opens on the limit already set, or on today
    // when there is none.
    const QDate current = today(m_options.now);
    const std::optional<QDate> &set = from ? m_state->from : m_state->until;
    const DatePickerRequest request{ QDate(2020, 1, 1), QDate(current.year() + 1, 12, 31),
        set ? *set : current,
        from ? QStringLiteral("Spremembe od dne") : QStringLiteral("Spremembe do dne") };
    const std::weak_ptr<ViewerTeamHistoryState> weak = m_state;
    m_options.picker->pickDate(window(), request, [weak, from](QDate day) {
        if (const std::shared_ptr<ViewerTeamHistoryState> state = weak.lock()) {
            (from ? state->from : state->until) = day;
            if (state->changed) {
                state->changed();
            }
        }
    });
}

} // namespace korvane
