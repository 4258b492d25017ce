#pragma once

#include "cloud/library/viewer_cloud_library_actions.h"
#include "cloud/library/viewer_cloud_project.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class ViewerCloudScreenService;
class ViewerLoadingBar;
class ViewerModalDialog;

// What the owner does with a revision chosen in the history.
enum class ViewerCloudRevisionAction { open, download };

// The revision history of one cloud project: the revisions known so far, the project's latest
// first, then newest first, with older ones loaded page by page on request; each row opens its
// revision or saves a copy of it. An account change stops loading and choosing for good.
class ViewerCloudHistoryList : public QWidget
{
public:
    using OnChoice = std::function<void(const ViewerCloudBackup &, ViewerCloudRevisionAction)>;

    ViewerCloudHistoryList(ViewerCloudScreenService &cloud, ViewerCloudProject project,
        OnChoice onChoice, QWidget *parent = nullptr);

    // Loads the next page unless one is loading, none is left or the account changed.
    void loadMore();

    const QList<ViewerCloudBackup> &revisions() const { return m_revisions; }
    bool hasMore() const { return m_hasMore; }
    bool isAccountChanged() const { return m_accountChanged; }

    // The display order: the project's latest revision, then newest first, ties by id descending.
    static QList<ViewerCloudBackup> ordered(
        const ViewerCloudProject &project, QList<ViewerCloudBackup> revisions);

private:
    void refresh();
    QWidget *revisionRow(const ViewerCloudBackup &revision);

    ViewerCloudScreenService &m_cloud;
    ViewerCloudProject m_project;
    OnChoice m_onChoice;
    std::optional<QString> m_accountId;

    QList<ViewerCloudBackup> m_revisions;
    std::optional<ViewerCloudHistoryCursor> m_cursor;
    bool m_loading = false;
    bool m_hasMore = true;
    bool m_accountChanged = false;
    std::optional<QString> m_error;

    QVBoxLayout *m_rows = nullptr;
    ViewerLoadingBar *m_loadingBar = nullptr;
    QLabel *m_accountNotice = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_loadMore = nullptr;
};

// Shows the history of `project` modally over `parent`'s window; `onChoice` gets the revision
// chosen and what to do with it, after the dialog has closed. Closing without a choice does
// nothing.
ViewerModalDialog *showViewerCloudHistory(QWidget *parent, ViewerCloudScreenService &cloud,
    const ViewerCloudProject &project, ViewerCloudHistoryList::OnChoice onChoice);

} // namespace korvane
