#pragma once

#include "home/cloud_library_rules.h"
#include "home/cloud_library_section_inputs.h"
#include "home/cloud_project_card.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;

namespace korvane {

class CloudArchiveSection;
class CloudCardGrid;
class CloudLibraryError;
class HomeNotice;
class LibrarySectionHeader;
class SignedOutCloudCard;
class ViewerCloudInboxCard;
class ViewerLoadingBar;
class ViewerProjectSortButton;

// The home screen's section of the signed-in owner's cloud projects. Signed out it is the
// sign-in card; signed in, the header (sorting, a new project, refresh) and, while expanded,
// the body: the account's e-mail, the search, the stale-data and unavailable-projects notices,
// the loading line, the load-issue and action-failure cards, the empty state, the no-match
// line, the grid of the inbox card and the cards, and the archive, each by its own condition.
// It keeps no cloud data: every rebuild of the page hands it new inputs, which it shows in
// place. Its own state is the search text, kept while the same account stays signed in; it
// filters on every keystroke.
class CloudLibrarySection : public QWidget
{
public:
    explicit CloudLibrarySection(QWidget *parent = nullptr);

    void setInputs(CloudLibrarySectionInputs inputs);
    const CloudLibrarySectionInputs &inputs() const { return m_inputs; }

    QString searchText() const;
    // The blocks shown now.
    const CloudSectionBody &body() const { return m_body; }

    SignedOutCloudCard *signedOutCard() const { return m_signedOut; }
    LibrarySectionHeader *header() const { return m_header; }
    QLineEdit *searchField() const { return m_search; }
    CloudCardGrid *grid() const { return m_grid; }
    CloudArchiveSection *archive() const { return m_archive; }
    QToolButton *createButton() const { return m_create; }
    QToolButton *refreshButton() const { return m_refresh; }
    // What Tab reaches, in the order it is shown: the header's buttons, the search, the inbox
    // card, the cards in their order and the archive.
    QList<QWidget *> tabStops() const;

private:
    void buildSignedIn();
    void buildBody(QWidget *body);
    void showBody();
    void updateHeader();
    void updateGrid();
    void updateArchive();
    CloudProjectCardInputs cardInputs(const ViewerCloudProject &project, bool archived) const;

    CloudLibrarySectionInputs m_inputs;
    CloudSectionBody m_body;
    std::optional<QString> m_accountId;
    QStackedLayout *m_stack = nullptr;
    SignedOutCloudCard *m_signedOut = nullptr;
    QWidget *m_signedIn = nullptr;
    LibrarySectionHeader *m_header = nullptr;
    ViewerProjectSortButton *m_sort = nullptr;
    QToolButton *m_create = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_bodyWidget = nullptr;
    QLabel *m_email = nullptr;
    QLineEdit *m_search = nullptr;
    HomeNotice *m_stale = nullptr;
    HomeNotice *m_unavailable = nullptr;
    QWidget *m_loading = nullptr;
    CloudLibraryError *m_loadIssue = nullptr;
    CloudLibraryError *m_error = nullptr;
    HomeNotice *m_empty = nullptr;
    HomeNotice *m_noMatch = nullptr;
    CloudCardGrid *m_grid = nullptr;
    QPointer<ViewerCloudInboxCard> m_inboxCard;
    QList<ViewerCapture> m_inboxCaptures;
    bool m_inboxOpens = false;
    CloudArchiveSection *m_archive = nullptr;
};

} // namespace korvane
