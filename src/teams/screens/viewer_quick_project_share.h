#pragma once

#include "teams/screens/viewer_team_dialog.h"
#include "teams/viewer_team_admin_snapshot.h"

#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class ViewerDropdownButtonFormField;
class ViewerLoadingBar;

// The quick sharing of one's own cloud project on the team dialog's overview: choose one of the
// teams one owns or administers (loaded at once when there is only one), find members by name
// or e-mail (at most 12 suggestions under the field; arrows move the highlight, Enter chooses),
// collect them as chips and press "Deli (n)": the project is attached to the team when it is
// not yet, then each chosen member not yet seeing it is granted access, one after another.
// Members confirmed leave the selection; a failure keeps the others selected for another try.
//
// It acts only while current: not stale, the service's account is the dialog's and the project
// is that account's own. An account event or new inputs for another account, service or project
// make it stale for good: it hides, and a run under way ends without a word (neither
// `onBusyChanged(false)` nor `onShared`). UI thread.
class ViewerQuickProjectShare : public QWidget
{
public:
    static constexpr int kSuggestionsWidth = 340;
    static constexpr int kSuggestionsMaxHeight = 240;

    explicit ViewerQuickProjectShare(ViewerTeamQuickShareSlot inputs, QWidget *parent = nullptr);
    ~ViewerQuickProjectShare() override;

    void setInputs(ViewerTeamQuickShareSlot inputs);

    bool isCurrent() const;
    bool isSharing() const { return m_sharing; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &teamId() const { return m_teamId; }
    const std::optional<ViewerTeamAdminSnapshot> &snapshot() const { return m_snapshot; }
    const QList<QString> &selected() const { return m_selected; }
    const std::optional<QString> &message() const { return m_message; }
    // The suggestions for the text in the search field, and the highlighted one's index.
    QList<ViewerTeamMember> suggestions() const;
    int highlighted() const { return m_highlight; }
    QLineEdit *searchField() const { return m_search; }
    QScrollArea *suggestionList() const { return m_suggestions; }

    // Loads a team's administration (the team choice and "Poskusi ponovno").
    void load(const QString &teamId);
    // Adds a member to the selection (a chosen suggestion).
    void choose(const QString &userId);
    void removeSelected(const QString &userId);
    // "Deli": shares the project with the selected members.
    void share();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run;

    bool isStepCurrent(quint64 generation) const;
    void becomeStale();
    void listenToAccount();
    void shareOnward(const std::shared_ptr<Run> &run);
    void shareSucceeded(const std::shared_ptr<Run> &run);
    void shareFailed(const std::shared_ptr<Run> &run, std::exception_ptr failure);
    void shareEnded(const std::shared_ptr<Run> &run);
    void shareClosed(const std::shared_ptr<Run> &run);
    void build();
    void refresh();
    void refreshTeams();
    void refreshSuggestions();
    void showSuggestions();
    void refreshChips();

    ViewerTeamQuickShareSlot m_inputs;
    QList<QString> m_selected;
    std::optional<ViewerTeamAdminSnapshot> m_snapshot;
    std::optional<QString> m_teamId;
    std::optional<QString> m_message;
    quint64 m_generation = 0;
    bool m_stale = false;
    bool m_sharing = false;
    bool m_loading = false;
    int m_highlight = 0;
    QMetaObject::Connection m_accountSubscription;

    QLabel *m_projectName = nullptr;
    QVBoxLayout *m_teamPlace = nullptr;
    ViewerDropdownButtonFormField *m_teamChoice = nullptr;
    QList<QString> m_teamChoiceIds;
    ViewerLoadingBar *m_progress = nullptr;
    QWidget *m_people = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_suggestions = nullptr;
    QStringList m_shownSuggestions; // the rows' user ids and the highlight they were made for
    QWidget *m_chips = nullptr;
    QPushButton *m_confirm = nullptr;
    QLabel *m_messageText = nullptr;
    QPushButton *m_retry = nullptr;
};

// The factory of the team dialog's quick-share slot: one control per dialog, kept while the
// overview is rebuilt and given the slot's inputs anew each time.
std::function<QWidget *(const ViewerTeamQuickShareSlot &slot)> viewerQuickProjectShares();

} // namespace korvane
