/*
 * Shows where the user's projects are saved and how far they have reached the cloud, and runs the
 * sync, clean-up, trash and restore actions. show() puts the body into a modal frame and attach()
 * ties their closing together. State changes end in rebuild(), which throws the sections away and
 * builds them again from the inputs and the members. Actions go through run() as a list of
 * asynchronous steps, with m_busy keeping a second one out. Replies that arrive late are held back
 * by m_open and m_generation.
 */
#include "cloud/screens/viewer_data_sync_dialog.h"

#include "base/when_finished.h"
#include "cloud/cloud_future.h"
#include "cloud/screens/cloud_screen_async.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "cloud/screens/viewer_cloud_screen_service.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_theme_scope.h"
#include "shell/error_message.h"
#include "shell/viewer_loading_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kDataSyncDialogWidth = 740;
constexpr int kDataSyncBodyWidth = 680;
// The open projects are asked for again once a second.
constexpr int kRebuildMilliseconds = 1000;

// An icon, a title and a subtitle of lines, and an optional trailing button.
QWidget *statusRow(char16_t glyph, const QString &title, const QString &subtitle, QWidget *place,
    QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    layout->addWidget(cloudGlyphLabel(glyph, 24), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = cloudText(title);
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    texts->addWidget(name);
    // An empty subtitle gets no label, so the row has no blank line under its title.
    if (!subtitle.isEmpty()) {
        texts->addWidget(cloudMutedText(subtitle, place));
    }
    // The texts take all spare width, which pushes a trailing button to the right edge.
    layout->addLayout(texts, 1);
    if (trailing) {
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

ViewerDataSyncDialog *ViewerDataSyncDialog::show(QWidget *parent, ViewerDataSyncInputs inputs)
{
    auto *body = new ViewerDataSyncDialog(std::move(inputs));
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Podatki in sinhronizacija");
    options.icon = cloudGlyphs::sync;
    options.body = body;
    options.actions = { body->closeButton(), body->syncButton() };
    options.maxWidth = kDataSyncDialogWidth;
    options.scrollable = true;
    auto *frame = new ViewerModalDialog(std::move(options), parent);
    frame->setObjectName(QStringLiteral("viewer-data-sync-dialog"));
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // Attached before opening, so the close button and the finished signal are already wired when
    // the frame appears.
    body->attach(frame);
    frame->open();
    return body;
}

// Builds the layout and the footer buttons first, because rebuild() fills the one and enables the
// other. The dialog then shows at once without usage or project rows, and load() adds them when
// the service answers.
ViewerDataSyncDialog::ViewerDataSyncDialog(ViewerDataSyncInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("viewer-data-sync-body"));
    setMaximumWidth(kDataSyncBodyWidth);
    m_sections = new QVBoxLayout(this);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(10);

    m_close = cloudButton(
        QStringLiteral("Zapri"), QStringLiteral("viewer-data-sync-close"), ViewerButtonKind::text);
    m_syncNow = cloudButton(QStringLiteral("Sinhroniziraj zdaj"),
        QStringLiteral("viewer-data-sync-now"), ViewerButtonKind::filled, cloudGlyphs::sync);
    connect(m_syncNow, &QPushButton::clicked, this, [this] { syncNow(); });

    m_timer = new QTimer(this);
    m_timer->setInterval(kRebuildMilliseconds);
    // A tick replaces only the open projects; the other sections wait for a full rebuild().
    connect(m_timer, &QTimer::timeout, this, [this] { rebuildOpenProjects(); });
    m_timer->start();
    if (m_inputs.cloudService) {
        connect(m_inputs.cloudService, &ViewerCloudScreenService::accountChanged, this,
            [this] { onAccountChanged(); });
    }
    rebuild();
    load();
}

ViewerDataSyncDialog::~ViewerDataSyncDialog()
{
    // Covers a body destroyed without its frame having finished: the guards on m_open then refuse
    // further work.
    m_open = false;
}

// Any way of finishing the frame leads to closed(). The sync button is not tied to the frame, so
// it leaves the dialog open.
void ViewerDataSyncDialog::attach(ViewerModalDialog *frame)
{
    m_frame = frame;
    connect(m_close, &QPushButton::clicked, frame, &QDialog::reject);
    connect(frame, &QDialog::finished, this, [this] { closed(); });
}

void ViewerDataSyncDialog::closed()
{
    // A second call does nothing.
    if (!m_open) {
        return;
    }
    // Cleared before the trash question is rejected below, because reject() runs that question's
    // finished handler at once and it must find the dialog closed.
    m_open = false;
    m_timer->stop();
    if (m_inputs.cloudService) {
        disconnect(m_inputs.cloudService, nullptr, this, nullptr);
    }
    if (m_confirmation) {
        m_confirmation->reject();
    }
}

std::optional<ViewerCloudAccount> ViewerDataSyncDialog::account() const
{
    return m_inputs.cloudService ? m_inputs.cloudService->account() : std::nullopt;
}

// The previous account's rows and texts are dropped before the rebuild, so they do not appear
// under the new account. The cache usage stays until the load replaces it. A running action keeps
// m_busy set until endRun(), but its failure no longer counts.
void ViewerDataSyncDialog::onAccountChanged()
{
    if (!m_open) {
        return;
    }
    m_generation += 1;
    m_rows.clear();
    m_error.reset();
    m_message.reset();
    rebuild();
    load();
}

// The future is not needed here, since the result lands in the members.
void ViewerDataSyncDialog::load()
{
    loadStep();
}

// Reads the cache usage first and then, when someone is signed in, the project rows. Both are
// stored together by `take`, so if the rows fail, the new usage is not stored either and the old
// values stay beside the error. Each load takes a new generation: if load 5 answers after load 6
// has started, 5 no longer matches and nothing is written.
QFuture<void> ViewerDataSyncDialog::loadStep()
{
    SharedPromise<void> ended;
    const quint64 generation = ++m_generation;
    ViewerCloudScreenService *service = m_inputs.cloudService;
    const auto current = [this, generation] { return m_open && generation == m_generation; };
    const auto failed = [this, current, ended](const std::exception_ptr &failure) {
        if (current()) {
            m_error = viewerErrorMessage(failure);
            rebuild();
        }
        // Resolved even for an outdated load. A run waiting on this step would otherwise never end
        // and m_busy would stay set.
        ended.resolve();
    };
    const auto take = [this, current, ended](std::optional<ViewerCacheUsage> usage,
                          QList<ViewerProjectLifecycle> rows) {
        if (current()) {
            m_usage = usage;
            m_rows = std::move(rows);
            rebuild();
        }
        ended.resolve();
    };
    const auto loadRows = [this, service, take, failed](std::optional<ViewerCacheUsage> usage) {
        // Without an account there are no rows to ask for, but the usage is still shown.
        if (!service || !service->account()) {
            take(usage, {});
            return;
        }
        whenCloudStepDone(
            this, service->loadProjectLifecycle(),
            [take, usage](const QList<ViewerProjectLifecycle> &rows) { take(usage, rows); },
            failed);
    };
    if (!service) {
        // With no service the load ends at once, without usage or rows.
        loadRows(std::nullopt);
    } else {
        whenCloudStepDone(
            this, service->inspectLocalCache(),
            [loadRows](const ViewerCacheUsage &usage) { loadRows(usage); }, failed);
    }
    return ended.future();
}

// Starts an action unless one is running or the dialog is closed. In a list with loadStep(), that
// step belongs last: it raises m_generation, so a failure after it would look outdated. A run
// started at 3 would meet 4 in endRun() and its error would be dropped.
void ViewerDataSyncDialog::run(QList<Step> steps)
{
    if (!m_open || m_busy) {
        return;
    }
    const quint64 generation = m_generation;
    m_busy = true;
    m_error.reset();
    m_message.reset();
    // Rebuilt after m_busy is set, so the buttons are disabled and the loading bar shows before
    // the first step starts.
    rebuild();
    // The list is shared, because the callbacks between the steps outlive this call.
    runStep(std::make_shared<const QList<Step>>(std::move(steps)), 0, generation);
}

// Starts one step and calls itself with the next index when that step's future succeeds. Running
// past the last index ends the run without failure. The generation is only carried along for
// endRun().
void ViewerDataSyncDialog::runStep(
    std::shared_ptr<const QList<Step>> steps, int index, quint64 generation)
{
    if (!m_open || index >= steps->size()) {
        endRun(generation, nullptr);
        return;
    }
    QFuture<void> step;
    // A step may throw before it returns a future; that ends the run just like a future that
    // fails.
    try {
        step = steps->at(index)();
    } catch (...) {
        endRun(generation, std::current_exception());
        return;
    }
    whenCloudStepDone(
        this, step, [this, steps, index, generation] { runStep(steps, index + 1, generation); },
        [this, generation](const std::exception_ptr &failure) { endRun(generation, failure); });
}

void ViewerDataSyncDialog::endRun(quint64 generation, const std::exception_ptr &failure)
{
    if (!m_open) {
        return;
    }
    // A failure from before an account change is not shown under the new account.
    if (failure && generation == m_generation) {
        m_error = viewerErrorMessage(failure);
    }
    // Cleared whatever the generation, or the dialog would stay locked after an account change
    // during an action.
    m_busy = false;
    rebuild();
}

void ViewerDataSyncDialog::syncNow()
{
    if (!account()) {
        return;
    }
    // The reload follows the sync, so the rows show the state after it. If the sync fails, the run
    // ends and the old rows stay.
    run({ [this] { return m_inputs.syncNow ? m_inputs.syncNow() : endedCloudStep(); },
        [this] { return loadStep(); } });
}

void ViewerDataSyncDialog::clean()
{
    ViewerCloudScreenService *service = m_inputs.cloudService;
    if (!service) {
        return;
    }
    // No loadStep() is needed, because the clean-up's own result carries the new usage. With 1536
    // bytes removed the message reads "Odstranjeno: 1.5 KB."
    run({ [this, service] {
        return continueOn(
            this, service->cleanAbandonedTransfers(), [this](QFuture<ViewerCacheUsage> done) {
                const ViewerCacheUsage usage = done.result(); // rethrows the clean-up's failure
                if (m_open) {
                    m_usage = usage;
                    m_message = QStringLiteral("Odstranjeno: ") + dataSyncBytes(usage.removedBytes)
                        + QStringLiteral(".");
                }
            });
    } });
}

// Asks before moving a project to the trash, one question at a time. The row and the generation
// are kept from the moment of asking, and the answer is checked against the state at the moment of
// answering.
void ViewerDataSyncDialog::trash(const ViewerProjectLifecycle &row)
{
    ViewerCloudScreenService *service = m_inputs.cloudService;
    if (!service || !m_open || m_confirmation) {
        return;
    }
    const quint64 generation = m_generation;
    const QHash<QString, QString> names =
        m_inputs.projectNames ? m_inputs.projectNames() : QHash<QString, QString>();
    const QString name = names.value(row.projectId, row.projectId);

    auto *yes = cloudButton(QStringLiteral("Premakni v koš"),
        QStringLiteral("viewer-lifecycle-trash-confirm"), ViewerButtonKind::filled);
    auto *no = cloudButton(QStringLiteral("Prekliči"),
        QStringLiteral("viewer-lifecycle-trash-cancel"), ViewerButtonKind::text);
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Premakni v koš: ") + name;
    options.icon = cloudGlyphs::trash;
    options.body = cloudText(QStringLiteral(
        "Projekt bo skrit tudi v skupinah. Podatki in zgodovina ostanejo shranjeni, projekt pa "
        "lahko 30 dni obnoviš. Lokalne datoteke in osnutki ostanejo na tem računalniku."));
    options.actions = { no, yes };
    options.maxWidth = ViewerModalDialog::narrowWidth;
    auto *question =
        new ViewerModalDialog(std::move(options), m_frame ? static_cast<QWidget *>(m_frame) : this);
    question->setObjectName(QStringLiteral("viewer-lifecycle-trash-dialog"));
    // The question deletes itself on close, which also empties the QPointer m_confirmation and
    // allows the next question.
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(yes, &QPushButton::clicked, question, &QDialog::accept);
    connect(no, &QPushButton::clicked, question, &QDialog::reject);
    m_confirmation = question;
    // The handler holds its own copy of the row, since m_rows may be replaced while the question
    // is open.
    connect(question, &QDialog::finished, this, [this, row, generation, service](int answer) {
        const std::optional<ViewerCloudAccount> signedIn = account();
        // A yes counts only if nothing has changed since the question: the dialog is open, no load
        // or account change has raised the generation, and the project's owner is still signed in.
        // Asked at 7 and answered at 9, it does nothing.
        if (answer != QDialog::Accepted || !m_open || generation != m_generation || !signedIn
            || signedIn->id != row.ownerId) {
            return;
        }
        // The order matters: the opener hears of the change only after the service has made it,
        // and the reload comes last. If the first step fails, the other two do not run.
        run({ [this, service, row] {
                 return continueOn(this, service->trashProject(row),
                     [](QFuture<ViewerProjectLifecycle> done) { finishedResult(done); });
             },
            [this] {
                return m_inputs.onLifecycleChanged ? m_inputs.onLifecycleChanged()
                                                   : endedCloudStep();
            },
            [this] { return loadStep(); } });
    });
    question->open();
}

// Runs the same three steps as trash(), but without a question.
void ViewerDataSyncDialog::restore(const ViewerProjectLifecycle &row)
{
    ViewerCloudScreenService *service = m_inputs.cloudService;
    if (!service) {
        return;
    }
    run({ [this, service, row] {
             return continueOn(this, service->restoreProject(row),
                 [](QFuture<ViewerProjectLifecycle> done) { finishedResult(done); });
         },
        [this] {
            return m_inputs.onLifecycleChanged ? m_inputs.onLifecycleChanged() : endedCloudStep();
        },
        [this] { return loadStep(); } });
}

void ViewerDataSyncDialog::rebuild()
{
    clearCloudLayout(m_sections);
    // Clearing the sections takes this layout with them, so the pointer must not be used until
    // buildBody() sets it again.
    m_openProjects = nullptr;
    buildBody();
    // The sync button sits in the footer and survives the clearing, so its state is brought up to
    // date here.
    m_syncNow->setEnabled(!m_busy && account().has_value());
    refitCloudFrame(m_frame);
}

void ViewerDataSyncDialog::buildBody()
{
    const std::optional<ViewerCloudAccount> signedIn = account();
    m_sections->addWidget(cloudHeading(signedIn ? QStringLiteral("Cloud račun: ") + signedIn->email
                                                : QStringLiteral("Cloud: račun ni prijavljen.")));
    if (m_inputs.syncDescription) {
        m_sections->addWidget(cloudText(m_inputs.syncDescription()));
    }
    // Neighbouring literals join into one text and the commas separate them, so this makes three
    // paragraphs.
    for (const char16_t *paragraph :
        { u"Spremembe se najprej shranijo v osnutek na tem računalniku. Cloud je posodobljen šele, "
          u"ko potrdi prejem. Ob neskladju iste fotografije Viewer ohrani obe različici; lokalna "
          u"kopija je označena z »Obnovljeno«.",
            u"Datoteka .korvane je samostojna lokalna kopija. Izvoz v datoteko ne potrdi prenosa v "
            u"Cloud. Za izmenjavo z drugimi napravami odpri projekt iz Korvane Cloud.",
            u"Pri projektih, povezanih s Tarnel, Tarnel upravlja projektno strukturo in prostore. "
            u"Fotografije, meritve in oznake se usklajujejo prek Korvane Cloud." }) {
        m_sections->addWidget(cloudMutedText(QString::fromUtf16(paragraph), this));
    }

    m_sections->addWidget(cloudDivider());
    m_sections->addWidget(cloudHeading(QStringLiteral("Odprti projekti")));
    // The open projects get a holder and layout of their own, so the timer can replace them
    // without touching the other sections.
    auto *openHolder = new QWidget;
    m_openProjects = new QVBoxLayout(openHolder);
    m_openProjects->setContentsMargins(0, 0, 0, 0);
    m_openProjects->setSpacing(6);
    m_sections->addWidget(openHolder);
    rebuildOpenProjects();

    m_sections->addWidget(cloudDivider());
    m_sections->addWidget(cloudHeading(QStringLiteral("Prostor na računalniku")));
    QLabel *usage = cloudText(dataSyncUsageLine(m_usage));
    usage->setObjectName(QStringLiteral("viewer-data-sync-usage"));
    m_sections->addWidget(usage);
    m_sections->addWidget(cloudMutedText(
        QStringLiteral("Čiščenje odstrani samo stare ostanke prekinjenih prenosov. Ohrani osnutke, "
                       "čakajoče prenose, prenesene projekte in lokalne datoteke. Podatkov v Cloud "
                       "ne izbriše."),
        this));
    if (m_inputs.cloudService) {
        QPushButton *cleanButton = cloudButton(QStringLiteral("Počisti ostanke prenosov"),
            QStringLiteral("viewer-cache-clean"), ViewerButtonKind::text, cloudGlyphs::sweep, this);
        // Enabled only when the usage is known, there is something to remove and no action is
        // running.
        cleanButton->setEnabled(!m_busy && m_usage && m_usage->abandonedBytes != 0);
        connect(cleanButton, &QPushButton::clicked, this, [this] { clean(); });
        m_sections->addWidget(cleanButton, 0, Qt::AlignLeft);
    }

    // The section is left out when there are no rows, as when signed out.
    if (!m_rows.isEmpty()) {
        m_sections->addWidget(cloudDivider());
        m_sections->addWidget(cloudHeading(QStringLiteral("Projekti in koš")));
        m_sections->addWidget(cloudMutedText(QStringLiteral("Koš ohrani podatke 30 dni. Arhiv je "
                                                            "namenjen dolgoročnemu umiku "
                                                            "zaključenih projektov."),
            this));
        // as_const keeps the loop from detaching the shared list.
        for (const ViewerProjectLifecycle &row : std::as_const(m_rows)) {
            m_sections->addWidget(lifecycleRow(row));
        }
    }

    if (m_error) {
        QLabel *error = cloudText(*m_error);
        error->setObjectName(QStringLiteral("viewer-data-sync-error"));
        QPalette palette = error->palette();
        palette.setColor(QPalette::WindowText, themeOf(this).colorScheme.error);
        error->setPalette(palette);
        m_sections->addWidget(error);
    }
    if (m_message) {
        QLabel *message = cloudText(*m_message);
        message->setObjectName(QStringLiteral("viewer-data-sync-message"));
        m_sections->addWidget(message);
    }
    // The bar comes last and lives only until the rebuild in endRun().
    if (m_busy) {
        m_sections->addWidget(new ViewerLoadingBar);
    }
}

void ViewerDataSyncDialog::rebuildOpenProjects()
{
    // Called by the timer as well as by buildBody(), so it may come after the close.
    if (!m_open || !m_openProjects) {
        return;
    }
    clearCloudLayout(m_openProjects);
    const QList<ViewerProjectSaveStatus> statuses =
        m_inputs.statuses ? m_inputs.statuses() : QList<ViewerProjectSaveStatus>();
    if (statuses.isEmpty()) {
        m_openProjects->addWidget(cloudText(QStringLiteral("Noben projekt ni odprt. Shranjeni "
                                                           "osnutki se ob prijavi v isti račun "
                                                           "obnovijo samodejno.")));
        return;
    }
    for (const ViewerProjectSaveStatus &status : statuses) {
        m_openProjects->addWidget(statusRow(
            projectStatusGlyph(status), status.name, projectStatusLines(status).join(u'\n'), this));
    }
}

// Builds one project row with its trash or restore button. Names, pending projects and the clock
// are asked here, so the button's state is the one at the time of the rebuild.
QWidget *ViewerDataSyncDialog::lifecycleRow(const ViewerProjectLifecycle &row)
{
    const QHash<QString, QString> names =
        m_inputs.projectNames ? m_inputs.projectNames() : QHash<QString, QString>();
    const QSet<QString> pending =
        m_inputs.pendingProjectIds ? m_inputs.pendingProjectIds() : QSet<QString>();
    const std::optional<ViewerCloudAccount> signedIn = account();
    const bool trashed = row.isTrashed();
    // The project id makes the name unique per row: a trashed project "p1" gets
    // "viewer-lifecycle-restore-p1".
    QPushButton *action = cloudButton(trashed ? QStringLiteral("Obnovi") : QStringLiteral("V koš"),
        QStringLiteral("viewer-lifecycle-")
            + (trashed ? QStringLiteral("restore") : QStringLiteral("trash")) + u'-'
            + row.projectId,
        ViewerButtonKind::text);
    const std::optional<QString> accountId =
        signedIn ? std::optional<QString>(signedIn->id) : std::nullopt;
    action->setEnabled(lifecycleActionEnabled(
        row, m_busy, accountId, pending, m_inputs.clock ? m_inputs.clock() : Instant::now()));
    // The click uses the state captured with the label, so it does what the button says.
    connect(action, &QPushButton::clicked, this, [this, row, trashed] {
        if (trashed) {
            restore(row);
        } else {
            trash(row);
        }
    });
    return statusRow(lifecycleGlyph(row), lifecycleTitle(row, names),
        lifecycleSubtitle(row, pending), this, action);
}

} // namespace korvane
