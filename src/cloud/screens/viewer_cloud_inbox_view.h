#pragma once

#include "cloud/screens/viewer_cloud_inbox.h"
#include "library/name_order/viewer_project_sort.h"
#include "library/viewer_unorganized_grid.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class ViewerLoadingBar;
class ViewerModalDialog;
class ViewerPopupMenuButton;

// What the opener gives the inbox view on every build.
struct ViewerCloudInboxInputs
{
    QList<ViewerCloudInboxSource> sources;
    QList<ViewerCapture> captures; // the active photos, as the opener orders them
    ViewerProjectSort sort = ViewerProjectSort::newestFirst;
    std::function<void(ViewerProjectSort)> onSortChanged;
    bool loading = false;
    int failedSourceCount = 0;
    bool busy = false; // every control disabled
    bool canMove = false;
    bool showAccess = false;
    std::function<void()> onBack;
    std::function<void()> onRefresh;
    std::function<void(const ViewerCapture &)> onOpenCapture;
    std::function<void(const ViewerCapture &)> onOpenArchivedCapture;
    std::function<void(const QSet<QString> &keys)> onMoveCaptures;
    std::function<void()> onRecheckMove; // given: an unconfirmed move's notice shows
    std::function<void(const ViewerCloudInboxSource &, ViewerCloudInboxSourceAction)>
        onSourceAction;
};

// The cloud inbox on the home screen: the unsorted phone photos of every source project, or
// their archive, on the unorganized photos grid, with the way back, the archive switch, the
// source projects' menu and a refresh. Only the active photos can be selected and moved.
class ViewerCloudInboxView : public QWidget
{
public:
    explicit ViewerCloudInboxView(ViewerCloudInboxInputs inputs, QWidget *parent = nullptr);
    ~ViewerCloudInboxView() override;

    // New inputs keep whether the archive is shown.
    void setInputs(ViewerCloudInboxInputs inputs);
    const ViewerCloudInboxInputs &inputs() const { return m_inputs; }

    bool isShowingArchive() const { return m_showingArchive; }
    void setShowingArchive(bool archive);
    ViewerUnorganizedGrid *grid() const { return m_grid; }
    QPushButton *archiveSwitch() const { return m_archiveSwitch; }
    ViewerPopupMenuButton *sourceMenu() const { return m_sources; }
    // Opens the dialog of the source at `index` (what choosing it in the menu does).
    void openSource(int index);
    ViewerModalDialog *sourceDialog() const { return m_sourceDialog; }

private:
    void buildScreen();
    void refresh();
    void rebuildGrid();
    void updateGrid();
    ViewerUnorganizedGridInputs gridInputs() const;

    ViewerCloudInboxInputs m_inputs;
    bool m_showingArchive = false;
    bool m_shown = true;

    QPushButton *m_back = nullptr;
    QPushButton *m_archiveSwitch = nullptr;
    ViewerPopupMenuButton *m_sources = nullptr;
    QToolButton *m_refresh = nullptr;
    ViewerLoadingBar *m_loading = nullptr;
    QLabel *m_partial = nullptr;
    QVBoxLayout *m_gridHolder = nullptr;
    ViewerUnorganizedGrid *m_grid = nullptr;
    QPointer<ViewerModalDialog> m_sourceDialog;
};

} // namespace korvane
