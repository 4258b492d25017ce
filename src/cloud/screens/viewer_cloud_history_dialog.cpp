/*
 * Shows a cloud project's revisions in a modal dialog and reports the one the owner wants to open
 * or download. The list starts with the revisions the project already carries, then loads pages
 * from the cloud service and merges each into what it has. Every change of state ends in
 * refresh(), which rebuilds the rows and sets the visibility of the loading bar, notices and
 * button from the members. A choice travels from a row's button through the list's callback into
 * shared state, the dialog is accepted, and its finished handler calls the caller.
 */
#include "cloud/screens/viewer_cloud_history_dialog.h"

#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "cloud/screens/viewer_cloud_texts.h"
#include "look/viewer_modal_dialog.h"
#include "shell/error_message.h"
#include "shell/viewer_loading_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr char16_t kHistoryGlyph = 0xe889; // Material Icons "history"
constexpr char16_t kExpandGlyph = 0xe5cf; // "expand_more"
constexpr char16_t kDownloadGlyph = 0xe2c4; // "file_download"
constexpr int kHistoryDialogWidth = 640;
constexpr int kRevisionMarkSize = 20;

// Enter carries out a row's focused button, as Space does: the rows are worked from the keyboard
// alone. The cloud screens' buttons take no default role, so Qt's own Enter handling is off.
class EnterClicks : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only key presses on an enabled button are taken, from the main Enter key or the keypad's.
    // Returning true ends the event there, so the button and its parents do not handle the same
    // press again. Other events go on to the base class.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            auto *button = qobject_cast<QAbstractButton *>(watched);
            if (button && button->isEnabled() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void clickOnEnter(QAbstractButton *button)
{
    // The button is the filter's parent, so the filter lives exactly as long as it is needed.
    button->installEventFilter(new EnterClicks(button));
}

} // namespace

ViewerCloudHistoryList::ViewerCloudHistoryList(
    ViewerCloudScreenService &cloud, ViewerCloudProject project, OnChoice onChoice, QWidget *parent)
    : QWidget(parent)
    , m_cloud(cloud)
    , m_project(std::move(project))
    , m_onChoice(std::move(onChoice))
    , m_revisions(m_project.backups)
{
    // The known revisions were initialised from `m_project`, not from the `project` parameter,
    // which had been moved from by then. That relies on `m_project` being declared before
    // `m_revisions`.
    setObjectName(QStringLiteral("cloud-history"));
    // The account at construction is the one the list belongs to. If nobody is signed in the id
    // stays empty, and a later sign-in counts as a change.
    if (const std::optional<ViewerCloudAccount> account = cloud.account()) {
        m_accountId = account->id;
    }
    // Once another account (or none) is signed in the list stays, but nothing can be chosen.
    connect(&cloud, &ViewerCloudScreenService::accountChanged, this,
        [this](const std::optional<ViewerCloudAccount> &account) {
            // Only the id is compared, so a signal for the same account changes nothing. The flag
            // is never cleared: signing back in to the first account does not make the list usable
            // again.
            const std::optional<QString> id = account ? std::optional(account->id) : std::nullopt;
            if (id != m_accountId && !m_accountChanged) {
                m_accountChanged = true;
                refresh();
            }
        });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(cloudText(
        QStringLiteral("Odpri starejšo različico projekta ali jo prenesi na računalnik.")));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_loadingBar = new ViewerLoadingBar;
    m_loadingBar->setObjectName(QStringLiteral("cloud-history-loading"));
    column->addWidget(m_loadingBar);
    m_accountNotice =
        cloudText(QStringLiteral("Račun se je spremenil. Zapri zgodovino in jo ponovno odpri."));
    column->addWidget(m_accountNotice);
    m_errorText = cloudText(QString());
    m_errorText->setObjectName(QStringLiteral("cloud-history-error"));
    column->addWidget(m_errorText);
    m_loadMore = cloudButton(
        QString(), QStringLiteral("cloud-history-load-more"), ViewerButtonKind::text, kExpandGlyph);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { loadMore(); });
    column->addWidget(m_loadMore, 0, Qt::AlignLeft);
    refresh();
    // The first page is requested without a click. This has to come last, because loadMore() calls
    // refresh(), which touches the widgets created above.
    loadMore();
}

QList<ViewerCloudBackup> ViewerCloudHistoryList::ordered(
    const ViewerCloudProject &project, QList<ViewerCloudBackup> revisions)
{
    // The latest revision leads whatever its date. With r2 as the latest from 10:00, and r1 and r3
    // both from 11:00, the order is r2, r3, r1.
    const QString latestId = project.latestBackup.id;
    std::stable_sort(revisions.begin(), revisions.end(),
        [&latestId](const ViewerCloudBackup &a, const ViewerCloudBackup &b) {
            if ((a.id == latestId) != (b.id == latestId)) {
                return a.id == latestId;
            }
            if (a.createdAt != b.createdAt) {
                return b.createdAt.microsecondsSinceEpoch < a.createdAt.microsecondsSinceEpoch;
            }
            // Ids compare as text, so of two revisions from the same moment "r9" comes before
            // "r10". The tie-break keeps the order independent of how the pages were merged.
            return b.id < a.id;
        });
    return revisions;
}

void ViewerCloudHistoryList::loadMore()
{
    if (m_loading || !m_hasMore || m_accountChanged) {
        return;
    }
    // Set before the request starts, so a second call meanwhile returns at the check above. Both
    // callbacks below clear it; otherwise no further page could be loaded.
    m_loading = true;
    m_error.reset();
    refresh();
    whenCloudStepDone(
        this, m_cloud.loadProjectHistory(m_project, m_cursor),
        [this](const ViewerCloudHistoryPage &page) {
            m_loading = false;
            // The account changed while the page was on its way: the page is dropped, and the
            // refresh only takes the loading bar away.
            if (m_accountChanged) {
                refresh();
                return;
            }
            // A revision already listed is replaced by the page's copy.
            QList<ViewerCloudBackup> merged = page.backups;
            // The page's copies go first and known revisions missing from it are added. With r3
            // and r2 known and a page of r2 and r1, the result is r2 (the page's), r1, r3, which
            // ordered() then sorts. Nothing already listed is lost.
            for (const ViewerCloudBackup &known : std::as_const(m_revisions)) {
                const bool repeated = std::any_of(merged.cbegin(), merged.cend(),
                    [&known](const ViewerCloudBackup &fresh) { return fresh.id == known.id; });
                if (!repeated) {
                    merged.append(known);
                }
            }
            m_revisions = ordered(m_project, merged);
            // A page without a cursor leaves the previous one in place; whether more can be loaded
            // is decided by `hasMore` alone.
            if (page.nextCursor) {
                m_cursor = page.nextCursor;
            }
            m_hasMore = page.hasMore;
            refresh();
        },
        [this](const std::exception_ptr &failure) {
            // The cursor, the revisions and `m_hasMore` stay as they were, so the button, now
            // reading "Poskusi znova", asks for the same page again.
            m_loading = false;
            m_error = viewerErrorMessage(failure);
            refresh();
        });
}

void ViewerCloudHistoryList::refresh()
{
    // The rows are rebuilt rather than updated, so their buttons take their enabled state from the
    // current `m_accountChanged`.
    clearCloudLayout(m_rows);
    for (qsizetype i = 0; i < m_revisions.size(); ++i) {
        // Dividers stand between rows only: three revisions get two.
        if (i > 0) {
            m_rows->addWidget(cloudDivider());
        }
        m_rows->addWidget(revisionRow(m_revisions.at(i)));
    }
    m_loadingBar->setVisible(m_loading);
    m_accountNotice->setVisible(m_accountChanged);
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_loadMore->setVisible(m_hasMore && !m_accountChanged);
    m_loadMore->setEnabled(!m_loading);
    m_loadMore->setText(
        m_error ? QStringLiteral("Poskusi znova") : QStringLiteral("Naloži starejše različice"));
    // During construction without a parent, window() is the list itself, so the cast gives null
    // and there is no frame to refit. Inside the dialog the frame follows the changed height.
    if (auto *frame = dynamic_cast<ViewerModalDialog *>(window())) {
        refitCloudFrame(frame);
    }
}

QWidget *ViewerCloudHistoryList::revisionRow(const ViewerCloudBackup &revision)
{
    // "Latest" is judged by the project as it was handed in, which loading pages does not update.
    const bool latest = revision.id == m_project.latestBackup.id;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("cloud-revision-") + revision.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(12);
    line->addWidget(
        cloudGlyphLabel(latest ? cloudGlyphs::cloud : kHistoryGlyph, kRevisionMarkSize));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(cloudHeading(
        latest ? QStringLiteral("Najnovejša različica") : QStringLiteral("Shranjena različica")));
    texts->addWidget(cloudMutedText(formatCloudRevisionDate(revision.createdAt)
            + QStringLiteral(" · ") + formatCloudBytes(revision.byteLength),
        row));
    line->addLayout(texts, 1);
    QToolButton *download = cloudIconButton(kDownloadGlyph, QStringLiteral("Prenesi v lokalno"),
        QStringLiteral("cloud-revision-download-") + revision.id);
    download->setEnabled(!m_accountChanged);
    clickOnEnter(download);
    // The revision is captured by value because `m_revisions` is replaced when a page arrives. The
    // account is checked again at the click, in addition to the button being disabled.
    connect(download, &QToolButton::clicked, this, [this, revision] {
        if (!m_accountChanged && m_onChoice) {
            m_onChoice(revision, ViewerCloudRevisionAction::download);
        }
    });
    line->addWidget(download);
    QPushButton *open =
        cloudButton(QStringLiteral("Odpri"), QStringLiteral("cloud-revision-open-") + revision.id,
            ViewerButtonKind::outlined, cloudGlyphs::openInNew);
    open->setEnabled(!m_accountChanged);
    clickOnEnter(open);
    connect(open, &QPushButton::clicked, this, [this, revision] {
        if (!m_accountChanged && m_onChoice) {
            m_onChoice(revision, ViewerCloudRevisionAction::open);
        }
    });
    line->addWidget(open);
    return row;
}

ViewerModalDialog *showViewerCloudHistory(QWidget *parent, ViewerCloudScreenService &cloud,
    const ViewerCloudProject &project, ViewerCloudHistoryList::OnChoice onChoice)
{
    using Choice = std::pair<ViewerCloudBackup, ViewerCloudRevisionAction>;
    // Shared by the list's callback and the finished handler, which both outlive this function.
    // The dialog pointer is filled in later, since the list has to exist before the frame that
    // holds it.
    auto chosen = std::make_shared<std::optional<Choice>>();
    auto dialogOf = std::make_shared<QPointer<ViewerModalDialog>>();
    auto *list = new ViewerCloudHistoryList(cloud, project,
        [chosen, dialogOf](const ViewerCloudBackup &revision, ViewerCloudRevisionAction action) {
            *chosen = Choice{ revision, action };
            if (*dialogOf) {
                (*dialogOf)->accept();
            }
        });
    // 640 - 48 = 592 is the least width of the list in a frame at most 640 wide.
    list->setMinimumWidth(kHistoryDialogWidth - 48);
    auto *close = cloudButton(
        QStringLiteral("Zapri"), QStringLiteral("cloud-history-close"), ViewerButtonKind::text);
    ViewerModalDialog::Options frame;
    frame.title = QStringLiteral("Zgodovina: ") + project.projectName;
    frame.icon = kHistoryGlyph;
    frame.body = list;
    frame.actions = { close };
    frame.maxWidth = kHistoryDialogWidth;
    auto *dialog = new ViewerModalDialog(std::move(frame), parent);
    *dialogOf = dialog;
    dialog->setObjectName(QStringLiteral("cloud-history-dialog"));
    // The dialog deletes itself on closing, so the returned pointer is good only until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // Runs for every way of ending the dialog. Zapri rejects it without setting `chosen`, so the
    // caller hears nothing.
    QObject::connect(
        dialog, &QDialog::finished, dialog, [chosen, onChoice = std::move(onChoice)](int) {
            if (*chosen && onChoice) {
                onChoice((*chosen)->first, (*chosen)->second);
            }
        });
    dialog->open();
    return dialog;
}

} // namespace korvane
