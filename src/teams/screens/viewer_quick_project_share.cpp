/*
 * Lets the owner of a project give members of a team access to it: pick a team, search for people,
 * confirm. load() reads the team's snapshot, from which suggestions and chips are drawn; share()
 * attaches the project where needed, grants one member after another and reads the snapshot back.
 * Each asynchronous step remembers the m_generation it began with and leaves the panel alone once
 * that number has moved on. The fields hold the state, and refresh() brings the widgets in line
 * with them.
 */
#include "teams/screens/viewer_quick_project_share.h"

#include "base/guarded_call.h"
#include "base/when_finished.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/viewer_team_exception.h"
#include "look/material_icons.h"
#include "look/tarnel_decoration.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_tarnel_surface.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"
#include "teams/screens/team_glyphs_p.h"
#include "teams/screens/viewer_team_dialog_widgets_p.h"
#include "teams/viewer_quick_share_people.h"
#include "teams/viewer_team_service.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString kLoadFailedText = QStringLiteral("Ekipe ni bilo mogoče naložiti. Poskusi ponovno.");
const QString kGrantFailedText = QStringLiteral("Preostalim dostopa ni bilo mogoče potrditi.");

// The message of a ViewerTeamException is shown as it is; whatever else was thrown gives the
// caller's general text.
QString quickShareFailureText(std::exception_ptr failure, const QString &otherwise)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ViewerTeamException &team) {
        return team.message();
    } catch (...) {
        return otherwise;
    }
}

// A copy runs: the action may give the share new inputs while it runs.
void callQuickShare(const std::function<void()> &action)
{
    guardedCallCopy(logFailure, action);
}

// Only the two ids count: a project under a changed name is still the same one.
bool sameProject(const ViewerTeamProjectRef &a, const ViewerTeamProjectRef &b)
{
    return a.ownerId == b.ownerId && a.projectId == b.projectId;
}

// One suggestion under the search field; a click chooses it. It never takes the focus, so the
// field keeps it.
class SuggestionRow : public QWidget
{
public:
    SuggestionRow(const ViewerTeamMember &member, bool highlighted, std::function<void()> onChoose)
        : m_onChoose(std::move(onChoose))
    {
        setObjectName(QStringLiteral("team-quick-share-option-") + member.userId);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        // Without this the row would not paint its Window colour, and the highlight could not be
        // seen.
        setAutoFillBackground(true);
        const ColorScheme &colors = themeOf(this).colorScheme;
        QPalette look = palette();
        look.setColor(QPalette::Window, highlighted ? colors.secondaryContainer : colors.surface);
        setPalette(look);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(12);
        row->addWidget(cloudGlyphLabel(cloudGlyphs::person, 20, colors.onSurfaceVariant));
        auto *lines = new QVBoxLayout;
        lines->setSpacing(0);
        lines->addWidget(teamText(viewerMemberLabel(member)));
        if (member.displayName) {
            QLabel *email = teamText(member.email);
            email->setStyleSheet(QStringLiteral("color: %1").arg(colors.onSurfaceVariant.name()));
            lines->addWidget(email);
        }
        row->addLayout(lines, 1);
        setAccessibleName(viewerMemberLabel(member));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The pressed row gets the release even when the pointer has left it, so letting go
        // outside chooses nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            callQuickShare(m_onChoose);
        }
    }

private:
    std::function<void()> m_onChoose;
};

} // namespace

// The state of one share, passed from callback to callback by shared pointer. Ids, team and
// snapshot are copies taken at the start, so the run does not depend on later changes of the
// fields. `next` is the index of the first member not yet settled and `confirmed` holds those
// before it. `changed` says that the backend may differ from the snapshot, which decides on
// reading back and on reporting the share.
struct ViewerQuickProjectShare::Run
{
    quint64 generation = 0;
    QList<QString> ids;
    QString teamId;
    ViewerTeamAdminSnapshot snapshot;
    QList<QString> confirmed;
    qsizetype next = 0;
    bool changed = false;
};

ViewerQuickProjectShare::ViewerQuickProjectShare(ViewerTeamQuickShareSlot inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    // The widgets have to exist first, since both load() and refresh() write to them.
    build();
    listenToAccount();
    // A single team needs no choice and is loaded at once. With two or more, the dropdown starts
    // the load.
    if (m_inputs.teams.size() == 1) {
        load(m_inputs.teams.front().id);
    }
    refresh();
}

ViewerQuickProjectShare::~ViewerQuickProjectShare()
{
    ++m_generation;
    disconnect(m_accountSubscription);
    // The search field is deleted by the base class, after the members of this class are gone; the
    // filter is taken off while both are still whole.
    m_search->removeEventFilter(this);
}

void ViewerQuickProjectShare::listenToAccount()
{
    // The old connection goes first, so that a service since replaced cannot make the panel stale.
    disconnect(m_accountSubscription);
    if (m_inputs.service) {
        m_accountSubscription = connect(m_inputs.service, &ViewerCloudTeamGateway::accountIdChanged,
            this, [this] { becomeStale(); });
    }
}

void ViewerQuickProjectShare::setInputs(ViewerTeamQuickShareSlot inputs)
{
    // Another service, account or project invalidates whatever was loaded or chosen. New teams or
    // callbacks alone keep the selection and the snapshot and are merely drawn.
    const bool other = inputs.service != m_inputs.service || inputs.accountId != m_inputs.accountId
        || !sameProject(inputs.project, m_inputs.project);
    m_inputs = std::move(inputs);
    if (other) {
        listenToAccount();
        becomeStale();
        return;
    }
    refresh();
}

// Both the service's present account and the project's owner must match the account the panel was
// given, so a project of another owner does not show the panel.
bool ViewerQuickProjectShare::isCurrent() const
{
    return !m_stale && m_inputs.service
        && m_inputs.service->currentAccountId() == m_inputs.accountId
        && m_inputs.project.ownerId == m_inputs.accountId;
}

// False as soon as load(), share() or becomeStale() has raised m_generation after the step began.
bool ViewerQuickProjectShare::isStepCurrent(quint64 generation) const
{
    return isCurrent() && generation == m_generation;
}

void ViewerQuickProjectShare::becomeStale()
{
    m_stale = true;
    // Answers still on their way now find an outdated number and are ignored; a grant already sent
    // is not taken back by this.
    ++m_generation;
    m_selected.clear();
    m_snapshot.reset();
    refresh();
}

// Worked out anew at each call. The key handling and the drawn rows both take this list, so
// m_highlight means the same person in both.
QList<ViewerTeamMember> ViewerQuickProjectShare::suggestions() const
{
    if (!m_snapshot) {
        return {};
    }
    return viewerQuickShareSuggestions(
        viewerQuickShareOffered(*m_snapshot, m_inputs.accountId), m_selected, m_search->text());
}

void ViewerQuickProjectShare::load(const QString &teamId)
{
    if (!isCurrent() || m_sharing) {
        return;
    }
    // A later load overtakes an earlier one. If team A is asked for at 5 and team B at 6, A's
    // answer finds 5 against 6 and is dropped, and the loading bar stays until B's arrives.
    const quint64 generation = ++m_generation;
    m_teamId = teamId;
    m_snapshot.reset();
    // The chosen people belong to the team shown before, so the selection does not carry over.
    m_selected.clear();
    m_loading = true;
    m_message.reset();
    refresh();
    QFuture<ViewerTeamAdminSnapshot> loading;
    // A call that throws straight away becomes a failed future, so that both kinds of failure end
    // in the one handler below.
    try {
        loading = m_inputs.service->loadAdmin(teamId);
    } catch (...) {
        loading =
            QtFuture::makeExceptionalFuture<ViewerTeamAdminSnapshot>(std::current_exception());
    }
    whenFinished(this, loading, [this, generation, teamId](QFuture<ViewerTeamAdminSnapshot> done) {
        if (!isStepCurrent(generation)) {
            return;
        }
        try {
            const ViewerTeamAdminSnapshot snapshot = done.result();
            // A snapshot of another team, or one the user no longer manages, shows nothing
            // but the retry.
            if (snapshot.team.id == teamId && snapshot.team.role != ViewerTeamRole::member) {
                m_snapshot = snapshot;
            }
        } catch (...) {
            m_message = quickShareFailureText(std::current_exception(), kLoadFailedText);
        }
        // Also reached after a failure or a refused snapshot: with m_teamId set and m_snapshot
        // empty, refresh() then offers the retry.
        m_loading = false;
        m_highlight = 0;
        refresh();
    });
}

void ViewerQuickProjectShare::choose(const QString &userId)
{
    // The check for an id already chosen keeps m_selected free of duplicates, so nobody is granted
    // or counted twice.
    if (m_sharing || !isCurrent() || m_selected.contains(userId)) {
        return;
    }
    m_selected.append(userId);
    m_search->clear(); // refreshes the suggestions
    m_search->setFocus();
    // Needed besides clear(): with the field already empty no textChanged is emitted, and chips
    // and button have to follow the selection in any case.
    refresh();
}

void ViewerQuickProjectShare::removeSelected(const QString &userId)
{
    // The people being granted stay as they are until the run has ended.
    if (m_sharing) {
        return;
    }
    m_selected.removeAll(userId);
    refresh();
}

void ViewerQuickProjectShare::share()
{
    if (!isCurrent() || m_sharing || !m_snapshot || m_selected.isEmpty()) {
        return;
    }
    auto run = std::make_shared<Run>();
    run->generation = ++m_generation;
    run->ids = m_selected;
    run->snapshot = *m_snapshot;
    run->teamId = m_snapshot->team.id;
    // Set before onBusyChanged is called, so that a load or another share started from within it
    // is turned away.
    m_sharing = true;
    m_message.reset();
    refresh();
    // onBusyChanged runs code of the owner, which may delete this panel. The pointer therefore has
    // to be tested before isStepCurrent(), which reads members.
    const QPointer<ViewerQuickProjectShare> alive(this);
    if (m_inputs.onBusyChanged) {
        guardedCallCopy(logFailure, m_inputs.onBusyChanged, true);
    }
    // The dialog, made busy, may have rendered its page again without this share.
    if (!alive || !isStepCurrent(run->generation)) {
        return;
    }
    // Whether to attach is decided from the snapshot; a project the team already has goes straight
    // on to the grants.
    const bool attached = std::any_of(run->snapshot.projects.cbegin(),
        run->snapshot.projects.cend(), [this](const ViewerTeamProjectRef &project) {
            return sameProject(project, m_inputs.project);
        });
    if (attached) {
        shareOnward(run);
        return;
    }
    run->changed = true; // the backend may have it even when the answer is lost
    QFuture<void> attaching;
    try {
        attaching = m_inputs.service->attachProject(m_inputs.project, run->teamId);
    } catch (...) {
        attaching = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    whenFinished(this, attaching, [this, run](QFuture<void> done) {
        try {
            done.waitForFinished();
        } catch (...) {
            // Without the attachment no grant is tried. Nobody is confirmed at this point, so the
            // message counts 0.
            shareFailed(run, std::current_exception());
            return;
        }
        shareOnward(run);
    });
}

// Passes members who already have access without a request and returns at the first who needs a
// grant; the callback then comes back here. With a, b and c chosen and b already having access, a
// is granted, the next call confirms b on the way and grants c, and the last call finds `next` at
// 3 and reports three people.
void ViewerQuickProjectShare::shareOnward(const std::shared_ptr<Run> &run)
{
    // Grants go one after another, in the order the members were chosen.
    while (isStepCurrent(run->generation) && run->next < run->ids.size()) {
        const QString userId = run->ids.at(run->next);
        if (run->snapshot.hasAccess(userId, m_inputs.project)) {
            run->confirmed.append(userId);
            ++run->next;
            continue;
        }
        // Set before the request, since a grant may have taken effect even though its answer
        // reports a failure.
        run->changed = true;
        QFuture<void> granting;
        try {
            granting =
                m_inputs.service->setProjectAccess(true, m_inputs.project, run->teamId, userId);
        } catch (...) {
            granting = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        whenFinished(this, granting, [this, run, userId](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                // The first failure ends the run: members further down the list are not tried.
                shareFailed(run, std::current_exception());
                return;
            }
            if (!isStepCurrent(run->generation)) {
                return;
            }
            run->confirmed.append(userId);
            ++run->next;
            shareOnward(run);
        });
        return;
    }
    // A run that has become outdated ends here without a message, as the panel now shows another
    // state.
    if (isStepCurrent(run->generation)) {
        shareSucceeded(run);
    }
}

// The count includes people who had access before the run, since they are confirmed like the
// others.
void ViewerQuickProjectShare::shareSucceeded(const std::shared_ptr<Run> &run)
{
    for (const QString &userId : std::as_const(run->confirmed)) {
        m_selected.removeAll(userId);
    }
    m_message = QStringLiteral("Projekt je deljen z ") + QString::number(run->confirmed.size())
        + QStringLiteral(" izbranimi osebami.");
    shareEnded(run);
}

// Only confirmed members leave the selection, so confirming again goes on with the rest. If a
// succeeds and b fails out of a, b and c, the message counts 1, and b and c stay chosen.
void ViewerQuickProjectShare::shareFailed(
    const std::shared_ptr<Run> &run, std::exception_ptr failure)
{
    if (!isStepCurrent(run->generation)) {
        return;
    }
    for (const QString &userId : std::as_const(run->confirmed)) {
        m_selected.removeAll(userId);
    }
    m_message = QString::number(run->confirmed.size()) + QStringLiteral(" dostopov je potrjenih. ")
        + quickShareFailureText(failure, kGrantFailedText);
    shareEnded(run);
}

// Common end of success and failure. m_sharing stays set while the snapshot is read back, so that
// no new share starts from the old one.
void ViewerQuickProjectShare::shareEnded(const std::shared_ptr<Run> &run)
{
    if (!isStepCurrent(run->generation)) {
        return;
    }
    // When everybody had access already nothing was sent, and the snapshot still holds.
    if (!run->changed) {
        shareClosed(run);
        return;
    }
    // What the run changed is read back; a failure of that read only leaves the old snapshot.
    QFuture<ViewerTeamAdminSnapshot> reading;
    try {
        reading = m_inputs.service->loadAdmin(run->teamId);
    } catch (...) {
        reading =
            QtFuture::makeExceptionalFuture<ViewerTeamAdminSnapshot>(std::current_exception());
    }
    whenFinished(this, reading, [this, run](QFuture<ViewerTeamAdminSnapshot> done) {
        if (!isStepCurrent(run->generation)) {
            return;
        }
        try {
            const ViewerTeamAdminSnapshot snapshot = done.result();
            // The same condition as in load(): a snapshot of another team, or one of a mere
            // member, does not replace the old one.
            if (snapshot.team.id == run->teamId && snapshot.team.role != ViewerTeamRole::member) {
                m_snapshot = snapshot;
            }
        } catch (...) {
        }
        // Runs whether or not the read succeeded; otherwise the panel would stay locked.
        shareClosed(run);
    });
}

void ViewerQuickProjectShare::shareClosed(const std::shared_ptr<Run> &run)
{
    if (!isStepCurrent(run->generation)) {
        return;
    }
    // Unlocked and redrawn before the owner hears of it, so that its callback meets a panel ready
    // for use.
    m_sharing = false;
    refresh();
    const QPointer<ViewerQuickProjectShare> alive(this);
    if (m_inputs.onBusyChanged) {
        guardedCallCopy(logFailure, m_inputs.onBusyChanged, false);
    }
    // Checked again because onBusyChanged may have deleted the panel or given it another project.
    // onShared comes last, and no member is touched after it, so it may delete the panel too.
    if (alive && run->changed && isStepCurrent(run->generation)) {
        callQuickShare(m_inputs.onShared);
    }
}

bool ViewerQuickProjectShare::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search) {
        return QWidget::eventFilter(watched, event);
    }
    // Only the visibility of the list follows the focus; the event itself goes on to the field.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        showSuggestions();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QList<ViewerTeamMember> found = suggestions();
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (!found.isEmpty()) {
                const int step = key->key() == Qt::Key_Down ? 1 : -1;
                // The highlight stops at the ends instead of wrapping: with three people found,
                // Down at index 2 stays at 2 and Up at 0 stays at 0.
                m_highlight = std::clamp(m_highlight + step, 0, int(found.size()) - 1);
                refreshSuggestions();
            }
            // Consumed even with nothing found, so the key does not act on the field or the dialog
            // around it.
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: // the numeric keypad's
            if (!found.isEmpty()) {
                // The list has just been worked out anew, so the index is brought into its range
                // before use.
                choose(found.at(std::clamp(m_highlight, 0, int(found.size()) - 1)).userId);
            }
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewerQuickProjectShare::build()
{
    setObjectName(QStringLiteral("team-quick-share"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new ViewerTarnelSurface(this);
    surface->setElevation(ViewerTarnelElevation::inset);
    surface->setPadding(QMargins(16, 14, 16, 14));
    outer->addWidget(surface);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(teamHeading(QStringLiteral("Deli z")));
    m_projectName = teamText(QString());
    column->addWidget(m_projectName);
    // Stays empty until refreshTeams() puts a dropdown in it.
    m_teamPlace = new QVBoxLayout;
    m_teamPlace->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_teamPlace);
    m_progress = new ViewerLoadingBar(
        std::nullopt, ViewerLoadingBar::defaultBarHeight, QStringLiteral("Nalaganje"), content);
    column->addWidget(m_progress);

    m_people = new QWidget(content);
    auto *people = new QVBoxLayout(m_people);
    people->setContentsMargins(0, 0, 0, 0);
    people->setSpacing(8);
    m_search = new QLineEdit(m_people);
    m_search->setObjectName(QStringLiteral("team-quick-share-search"));
    m_search->setPlaceholderText(QStringLiteral("Poišči osebo v ekipi"));
    m_search->setAccessibleName(QStringLiteral("Poišči osebo v ekipi"));
    m_search->addAction(
        cloudGlyphIcon(teamGlyphs::personSearch, themeOf(this).colorScheme.onSurfaceVariant),
        QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // Other text gives other people, so the highlight returns to the first.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_highlight = 0;
        refreshSuggestions();
    });
    people->addWidget(m_search);
    m_suggestions = new QScrollArea(m_people);
    m_suggestions->setObjectName(QStringLiteral("team-quick-share-suggestions"));
    // Like its rows, the list must not take the focus: the field would lose it, and
    // showSuggestions() would hide the list before the click is complete.
    m_suggestions->setFocusPolicy(Qt::NoFocus);
    m_suggestions->setWidgetResizable(true);
    m_suggestions->setFixedWidth(kSuggestionsWidth);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    people->addWidget(m_suggestions, 0, Qt::AlignLeft);
    m_chips = new QWidget(m_people);
    m_chips->setObjectName(QStringLiteral("team-quick-share-chips"));
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    people->addWidget(m_chips);
    m_confirm = teamButton(
        QString(), [this] { share(); }, false, teamGlyphs::share,
        QStringLiteral("team-quick-share-confirm"));
    people->addWidget(m_confirm, 0, Qt::AlignRight);
    column->addWidget(m_people);

    m_messageText = teamText(QString());
    m_messageText->setObjectName(QStringLiteral("team-quick-share-message"));
    column->addWidget(m_messageText);
    m_retry = teamButton(
        QStringLiteral("Poskusi ponovno"),
        [this] {
            // Asks again for the team that was loaded last; before a first load there is none.
            if (m_teamId) {
                load(*m_teamId);
            }
        },
        true, cloudGlyphs::refresh, QStringLiteral("team-quick-share-retry"));
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    column->addStretch();
    surface->setChild(content);
}

// May be called after any change, since it derives the widgets' state from the fields. A panel
// that is not current is hidden, and its contents are left as they were.
void ViewerQuickProjectShare::refresh()
{
    const bool current = isCurrent();
    setVisible(current);
    if (!current) {
        return;
    }
    m_projectName->setText(m_inputs.project.projectName);
    refreshTeams();
    m_progress->setVisible(m_loading);
    m_people->setVisible(m_snapshot.has_value());
    m_search->setEnabled(!m_sharing);
    refreshSuggestions();
    refreshChips();
    m_confirm->setText(QStringLiteral("Deli (") + QString::number(m_selected.size()) + u')');
    m_confirm->setEnabled(!m_sharing && !m_selected.isEmpty());
    m_messageText->setVisible(m_message.has_value());
    m_messageText->setText(m_message.value_or(QString()));
    // Covers a failed read as well as a snapshot that load() refused: a team was asked for,
    // nothing came of it and nothing is running.
    m_retry->setVisible(m_teamId && !m_snapshot && !m_loading);
    m_retry->setEnabled(!m_sharing);
}

void ViewerQuickProjectShare::refreshTeams()
{
    QList<QString> ids;
    for (const ViewerTeam &team : std::as_const(m_inputs.teams)) {
        ids.append(team.id);
    }
    const bool wanted = m_inputs.teams.size() >= 2;
    // The dropdown's own callback calls load(), which refreshes through here. With the same ids in
    // the same order the dropdown stays, so it is not deleted in the middle of that callback.
    if (!wanted || ids != m_teamChoiceIds) {
        delete m_teamChoice;
        m_teamChoice = nullptr;
        m_teamChoiceIds.clear();
    }
    if (wanted && !m_teamChoice) {
        QList<ViewerDropdownItem> items;
        for (const ViewerTeam &team : std::as_const(m_inputs.teams)) {
            items.append({ team.id, team.name, true, std::nullopt });
        }
        m_teamChoice = new ViewerDropdownButtonFormField({ QStringLiteral("Ekipa"), {}, {} },
            m_teamId ? QVariant(*m_teamId) : QVariant(), items,
            [this](const QVariant &chosen) { load(chosen.toString()); });
        m_teamChoice->setObjectName(QStringLiteral("team-quick-share-team"));
        m_teamPlace->addWidget(m_teamChoice);
        m_teamChoiceIds = ids;
    }
    if (m_teamChoice) {
        // Set on each refresh, so that the dropdown also shows a team that was not picked in it,
        // such as a single one loaded earlier.
        m_teamChoice->setInitialValue(m_teamId ? QVariant(*m_teamId) : QVariant());
        m_teamChoice->setEnabled(!m_sharing);
    }
}

void ViewerQuickProjectShare::refreshSuggestions()
{
    const QList<ViewerTeamMember> found = suggestions();
    // The list may have become shorter since the highlight was set; an empty one resets it to 0.
    m_highlight = found.isEmpty() ? 0 : std::clamp(m_highlight, 0, int(found.size()) - 1);
    QStringList shown;
    for (const ViewerTeamMember &member : found) {
        shown.append(member.userId);
    }
    // The highlight belongs to what is compared, because moving it has to redraw the rows.
    // m_shownSuggestions is thus one longer than the number of rows: a and b with the second
    // highlighted give "a", "b", "1", and nobody found gives just "0".
    shown.append(QString::number(m_highlight));
    if (shown != m_shownSuggestions || !m_suggestions->widget()) {
        m_shownSuggestions = shown;
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(0);
        for (qsizetype index = 0; index < found.size(); ++index) {
            // A copy for the click, since `found` is gone by then.
            const QString userId = found.at(index).userId;
            column->addWidget(new SuggestionRow(
                found.at(index), index == m_highlight, [this, userId] { choose(userId); }));
        }
        column->addStretch();
        // A row may be in its own click: the old rows go once it has returned.
        if (QWidget *old = m_suggestions->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        m_suggestions->setWidget(rows);
        // As high as its rows, up to the limit; more rows scroll.
        m_suggestions->setFixedHeight(qMin(
            kSuggestionsMaxHeight, rows->sizeHint().height() + 2 * m_suggestions->frameWidth()));
    }
    // Also needed when the rows stayed the same, as the focus, the snapshot or m_sharing may have
    // changed.
    showSuggestions();
}

void ViewerQuickProjectShare::showSuggestions()
{
    // More than one element means at least one row, as the last element is the highlight.
    const bool open =
        m_snapshot && !m_sharing && m_search->hasFocus() && m_shownSuggestions.size() > 1;
    m_suggestions->setVisible(open);
}

void ViewerQuickProjectShare::refreshChips()
{
    QLayout *row = m_chips->layout();
    // The chips are built anew each time, so that their buttons also follow m_sharing.
    clearCloudLayout(row);
    if (!m_snapshot) {
        return;
    }
    const ColorScheme &colors = themeOf(this).colorScheme;
    // Going through the offered members puts the chips in the team's order and not in the order of
    // choosing.
    for (const ViewerTeamMember &member :
        viewerQuickShareOffered(*m_snapshot, m_inputs.accountId)) {
        if (!m_selected.contains(member.userId)) {
            continue;
        }
        auto *chip = new QWidget(m_chips);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        chip->setObjectName(QStringLiteral("team-quick-share-selected-") + member.userId);
        chip->setAttribute(Qt::WA_StyledBackground);
        // The selector with the object name keeps background and rounding to the chip itself; a
        // bare rule would pass on to the label and button inside.
        chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 14px; }")
                                .arg(chip->objectName(), colors.secondaryContainer.name()));
        auto *inside = new QHBoxLayout(chip);
        inside->setContentsMargins(12, 4, 6, 4);
        inside->setSpacing(4);
        inside->addWidget(teamText(viewerMemberLabel(member)));
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("team-quick-share-remove-") + member.userId);
        remove->setIcon(cloudGlyphIcon(materialIcons::close, colors.onSecondaryContainer, 16));
        remove->setToolTip(QStringLiteral("Odstrani"));
        remove->setAutoRaise(true);
        remove->setEnabled(!m_sharing);
        // Copied because the list this member belongs to lives only as long as the loop.
        const QString userId = member.userId;
        connect(remove, &QToolButton::clicked, this, [this, userId] { removeSelected(userId); });
        inside->addWidget(remove);
        row->addWidget(chip);
    }
    static_cast<QHBoxLayout *>(row)->addStretch();
}

// The returned function makes the panel once and afterwards gives the same one new inputs, so that
// selection, snapshot and a running share outlast a page being rendered again. Copies of the
// function share the pointer and thus the panel. When the panel has been deleted the QPointer is
// null, and the next call makes a new one, without a parent, for the caller to place.
std::function<QWidget *(const ViewerTeamQuickShareSlot &slot)> viewerQuickProjectShares()
{
    auto kept = std::make_shared<QPointer<ViewerQuickProjectShare>>();
    return [kept](const ViewerTeamQuickShareSlot &slot) -> QWidget * {
        if (*kept) {
            (*kept)->setInputs(slot);
        } else {
            *kept = new ViewerQuickProjectShare(slot);
        }
        return kept->data();
    };
}

} // namespace korvane
