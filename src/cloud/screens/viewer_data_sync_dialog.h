#pragma once

#include "cloud/screens/viewer_data_sync_texts.h"
#include "cloud/viewer_cloud_account.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvane {

class ViewerCloudScreenService;
class ViewerLoadingBar;
class ViewerModalDialog;

// What the opener hands the data and sync dialog; the functions are asked again on every
// rebuild, so the rows follow the opener's live state.
struct ViewerDataSyncInputs
{
    ViewerCloudScreenService *cloudService = nullptr; // none: the app runs without the cloud
    std::function<QList<ViewerProjectSaveStatus>()> statuses;
    std::function<QString()> syncDescription;
    std::function<QFuture<void>()> syncNow;
    std::function<QFuture<void>()> onLifecycleChanged;
    std::function<QHash<QString, QString>()> projectNames;
    std::function<QSet<QString>()> pendingProjectIds;
    std::function<Instant()> clock = &Instant::now; // decides which restores have run out
};

// Where the user's work is kept and how far it reached the cloud: the account, how changes of
// other devices are seen, the open projects' save state, the local cache with its safe cleanup,
// and the owner's projects with trash and restore. One action runs at a time (busy); a load or
// an action's failure counts only for its generation, which every account change and every new
// load raises, and nothing counts after the close.
class ViewerDataSyncDialog : public QWidget
{
public:
    static ViewerDataSyncDialog *show(QWidget *parent, ViewerDataSyncInputs inputs);

    explicit ViewerDataSyncDialog(ViewerDataSyncInputs inputs, QWidget *parent = nullptr);
    ~ViewerDataSyncDialog() override;

    void attach(ViewerModalDialog *frame);

    QPushButton *syncButton() const { return m_syncNow; }
    QPushButton *closeButton() const { return m_close; }
    const std::optional<ViewerCacheUsage> &usage() const { return m_usage; }
    const QList<ViewerProjectLifecycle> &lifecycleRows() const { return m_rows; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<QString> &messageText() const { return m_message; }
    bool isBusy() const { return m_busy; }
    bool isOpen() const { return m_open; }
    ViewerModalDialog *frame() const { return m_frame; }
    // The trash question while it is open.
    ViewerModalDialog *trashConfirmation() const { return m_confirmation; }

    void load();
    void syncNow();
    void clean();
    void trash(const ViewerProjectLifecycle &row);
    void restore(const ViewerProjectLifecycle &row);
    // Rebuilds every section from the inputs and the state.
    void rebuild();

private:
    using Step = std::function<QFuture<void>()>;
    // Runs the steps one after the other while not busy; the first failure ends the run.
    void run(QList<Step> steps);
    void runStep(std::shared_ptr<const QList<Step>> steps, int index, quint64 generation);
    void endRun(quint64 generation, const std::exception_ptr &failure);
    // A load as a step of an action: it ends when the load has ended, never with a failure.
    QFuture<void> loadStep();
    void onAccountChanged();
    void closed();
    std::optional<ViewerCloudAccount> account() const;
    void rebuildOpenProjects();
    void buildBody();
    QWidget *lifecycleRow(const ViewerProjectLifecycle &row);

    ViewerDataSyncInputs m_inputs;
    ViewerModalDialog *m_frame = nullptr;
    bool m_open = true;
    std::optional<ViewerCacheUsage> m_usage;
    QList<ViewerProjectLifecycle> m_rows;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    bool m_busy = false;
    quint64 m_generation = 0;
    QTimer *m_timer = nullptr;

    QVBoxLayout *m_sections = nullptr;
    QVBoxLayout *m_openProjects = nullptr;
    QPushButton *m_syncNow = nullptr;
    QPushButton *m_close = nullptr;
    QPointer<ViewerModalDialog> m_confirmation;
};

} // namespace korvane
