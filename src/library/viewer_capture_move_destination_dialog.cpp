/*
 * Asks where the moved photos should go and hands back an existing project with an optional
 * folder, or a new project's name. The form builds both modes once and shows one at a time.
 * Choosing a project starts an asynchronous load of its folders; the state it leaves (loading,
 * error or folders) decides what the folder area shows and whether an existing project can be
 * confirmed. A generation number ties each load to the choice that started it. Confirming
 * validates the active mode and passes the destination to the callback, which the dialog's opener
 * takes from its result object.
 */
#include "library/viewer_capture_move_destination_dialog.h"

#include "base/guarded_call.h"
#include "base/text.h"
#include "base/when_finished.h"
#include "look/dialog_future.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_style.h"
#include "look/viewer_theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

constexpr char16_t kDestinationMoveGlyph = 0xe675; // drive_file_move
constexpr int kDialogWidth = 620;

// Widgets are hidden at once but deleted later, because a button inside the layout can be the one
// whose click led here, as with the folder retry. `takeAt` gives up the item, so it is deleted
// here.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel *wrapped(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

QLabel *errorLabel(QWidget *place)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, themeOf(place).colorScheme.error);
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

// `m_newProject` reads `m_inputs`, as the parameter has been moved from, so `m_inputs` must be
// declared before it. With no project to choose, the form starts in new-project mode. The widgets
// must exist before `showMode` touches them.
ViewerCaptureMoveDestinationForm::ViewerCaptureMoveDestinationForm(
    ViewerCaptureMoveDestinationInputs inputs,
    std::function<void(const ViewerCaptureMoveDestination &)> onConfirmed, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_onConfirmed(std::move(onConfirmed))
    , m_newProject(m_inputs.projects.isEmpty())
{
    setObjectName(QStringLiteral("viewer-capture-move-form"));
    buildScreen();
    showMode();
}

// Creates the lasting widgets once; later changes rebuild just the project choice and the folder
// area. The cancel and confirm buttons get no place in this column, because
// `openCaptureMoveDestinationDialog` passes them to the dialog as its actions.
void ViewerCaptureMoveDestinationForm::buildScreen()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(wrapped(QStringLiteral("Premaknjenih bo ")
        + QString::number(m_inputs.movedCount) + QStringLiteral(" fotografij.")));
    // The explanation appears when linked photos join the selection: 3 selected and 5 moved shows
    // it, 3 and 3 does not.
    if (m_inputs.movedCount != m_inputs.selectedCount) {
        column->addWidget(wrapped(
            QStringLiteral("Skupaj se premaknejo tudi neposredno povezane fotografije, da njihove "
                           "povezave ostanejo "
                           "ohranjene. Druge fotografije istega prostora ostanejo v izvoru.")));
    }
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_existingSegment = new QPushButton(QStringLiteral("Obstoječ projekt"));
    m_newSegment = new QPushButton(QStringLiteral("Nov projekt"));
    for (QPushButton *segment : { m_existingSegment, m_newSegment }) {
        segment->setCheckable(true);
        setViewerButtonKind(segment, ViewerButtonKind::outlined);
        segments->addWidget(segment);
    }
    m_existingSegment->setObjectName(QStringLiteral("viewer-capture-move-mode-existing"));
    m_newSegment->setObjectName(QStringLiteral("viewer-capture-move-mode-new"));
    m_existingSegment->setEnabled(!m_inputs.projects.isEmpty());
    connect(m_existingSegment, &QPushButton::clicked, this, [this] { setNewProjectMode(false); });
    connect(m_newSegment, &QPushButton::clicked, this, [this] { setNewProjectMode(true); });
    segments->addStretch(1);
    column->addLayout(segments);

    m_newSection = new QWidget;
    auto *newColumn = new QVBoxLayout(m_newSection);
    newColumn->setContentsMargins(0, 0, 0, 0);
    newColumn->setSpacing(4);
    newColumn->addWidget(new QLabel(QStringLiteral("Ime novega projekta")));
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("viewer-capture-move-new-name"));
    m_name->setMaxLength(kViewerMoveProjectNameLimit);
    newColumn->addWidget(m_name);
    m_nameErrorLabel = errorLabel(this);
    m_nameCounter = new QLabel(QStringLiteral("0/80"));
    auto *under = new QHBoxLayout;
    under->addWidget(m_nameErrorLabel, 1);
    under->addWidget(m_nameCounter, 0, Qt::AlignRight | Qt::AlignTop);
    newColumn->addLayout(under);
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_newName = text;
        m_nameCounter->setText(QString::number(text.size()) + QStringLiteral("/80"));
    });
    column->addWidget(m_newSection);

    m_existingSection = new QWidget;
    auto *existing = new QVBoxLayout(m_existingSection);
    existing->setContentsMargins(0, 0, 0, 0);
    existing->setSpacing(10);
    m_projectSearch = new QLineEdit;
    m_projectSearch->setObjectName(QStringLiteral("viewer-capture-move-project-search"));
    m_projectSearch->setPlaceholderText(QStringLiteral("Poišči projekt"));
    m_projectSearch->setClearButtonEnabled(true);
    connect(m_projectSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A text the field no longer holds is dropped; `setProjectFilter` would otherwise write it
        // back into the field.
        if (m_projectSearch->text() == text) {
            setProjectFilter(text);
        }
    });
    existing->addWidget(m_projectSearch);
    m_projectChoiceHolder = new QVBoxLayout;
    existing->addLayout(m_projectChoiceHolder);
    m_folderArea = new QVBoxLayout;
    m_folderArea->setSpacing(8);
    existing->addLayout(m_folderArea);
    column->addWidget(m_existingSection);
    column->addStretch(1);

    m_cancel = new QPushButton(QStringLiteral("Prekliči"));
    setViewerButtonKind(m_cancel, ViewerButtonKind::text);
    m_confirm = new QPushButton(QStringLiteral("Premakni fotografije"));
    m_confirm->setObjectName(QStringLiteral("viewer-capture-move-confirm"));
    setViewerButtonKind(m_confirm, ViewerButtonKind::filled);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    rebuildProjectChoice();
}

// Makes the buttons and sections follow `m_newProject`. Both buttons are set each time because a
// click on a checkable button has already toggled it: clicking the active one would otherwise
// leave it unchecked. A hidden section keeps what was entered.
void ViewerCaptureMoveDestinationForm::showMode()
{
    m_existingSegment->setChecked(!m_newProject);
    m_newSegment->setChecked(m_newProject);
    m_newSection->setVisible(m_newProject);
    m_existingSection->setVisible(!m_newProject);
    refreshConfirm();
}

void ViewerCaptureMoveDestinationForm::setNewProjectMode(bool newProject)
{
    if (!newProject && m_inputs.projects.isEmpty()) {
        newProject = true;
    }
    m_newProject = newProject;
    showMode();
}

void ViewerCaptureMoveDestinationForm::setNewProjectName(const QString &name)
{
    m_name->setText(name); // the field keeps at most 80 characters
}

// A call from code with a text the field lacks sets the field and returns; the signal comes back
// with equal texts and does the work once. A new filter drops the chosen project with its folders,
// so the choice must be made again.
void ViewerCaptureMoveDestinationForm::setProjectFilter(const QString &text)
{
    if (m_projectSearch->text() != text) {
        m_projectSearch->setText(text); // comes back here through textChanged
        return;
    }
    m_projectFilter = text.trimmed().toLower();
    m_chosenProjectId.reset();
    m_chosenFolderId.reset();
    m_folders.clear();
    m_loading = false;
    m_folderError.reset();
    // A load still running for the dropped project now carries an old number, and its result is
    // ignored.
    m_generation += 1;
    rebuildProjectChoice();
    rebuildFolderArea();
    refreshConfirm();
}

// Replaces the whole field, since its items depend on the filter. An empty filter is contained in
// every name and so lists all projects.
void ViewerCaptureMoveDestinationForm::rebuildProjectChoice()
{
    clearLayout(m_projectChoiceHolder);
    QList<ViewerDropdownItem> items;
    for (const ViewerMoveTargetProject &project : std::as_const(m_inputs.projects)) {
        if (project.id == m_chosenProjectId || project.name.toLower().contains(m_projectFilter)) {
            items.append({ .value = project.id, .text = project.name });
        }
    }
    m_projectChoice = new ViewerDropdownButtonFormField(
        { .labelText = QStringLiteral("Ciljni projekt") },
        m_chosenProjectId ? QVariant(*m_chosenProjectId) : QVariant(), items,
        [this](const QVariant &value) { chooseProject(value.toString()); },
        [](const QVariant &value) -> std::optional<QString> {
            if (!value.isValid() || value.toString().isEmpty()) {
                return QStringLiteral("Izberi ciljni projekt.");
            }
            return std::nullopt;
        });
    m_projectChoice->setObjectName(QStringLiteral("viewer-capture-move-existing"));
    m_projectChoiceHolder->addWidget(m_projectChoice);
}

void ViewerCaptureMoveDestinationForm::chooseProject(const QString &id)
{
    m_chosenProjectId = id;
    m_projectError.clear();
    if (m_projectChoice) {
        m_projectChoice->setInitialValue(id); // a choice made from outside shows in the field too
    }
    loadFolders();
}

void ViewerCaptureMoveDestinationForm::retryFolders()
{
    if (m_chosenProjectId) {
        loadFolders();
    }
}

// Clears the previous project's folders, choice and filter and shows the progress before the
// loader is called, so the old folders cannot be confirmed for the new project.
void ViewerCaptureMoveDestinationForm::loadFolders()
{
    // Each load takes the next number: if project A loads as 1 and B is then chosen as 2, A's late
    // result finds 1 against 2 and is dropped.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_folderError.reset();
    m_chosenFolderId.reset();
    m_folders.clear();
    m_folderFilter.clear();
    rebuildFolderArea();
    refreshConfirm();
    const auto project = std::find_if(m_inputs.projects.cbegin(), m_inputs.projects.cend(),
        [this](const ViewerMoveTargetProject &p) { return p.id == m_chosenProjectId; });
    // No matching project or no loader counts as a failed read, with the same message and retry as
    // a failed load.
    if (project == m_inputs.projects.cend() || !m_inputs.loadFolders) {
        m_loading = false;
        m_folderError = QStringLiteral("Map ni bilo mogoče prebrati. Poskusi znova.");
        rebuildFolderArea();
        refreshConfirm();
        return;
    }
    QFuture<QList<KorvaneFolder>> future;
    // A loader that throws instead of returning a future is turned into a failed future, so both
    // failures reach the one handler below.
    try {
        future = m_inputs.loadFolders(*project);
    } catch (...) {
        future = QtFuture::makeExceptionalFuture<QList<KorvaneFolder>>(std::current_exception());
    }
    QPointer<ViewerCaptureMoveDestinationForm> self(this);
    whenFinished(this, future, [self, generation](QFuture<QList<KorvaneFolder>> done) {
        if (!self || self->m_generation != generation) {
            return; // a newer load, a search change or the dialog's close replaced it
        }
        self->m_loading = false;
        try {
            self->m_folders = finishedResult(done);
        } catch (...) {
            self->m_folderError = QStringLiteral("Map ni bilo mogoče prebrati. Poskusi znova.");
        }
        self->rebuildFolderArea();
        self->refreshConfirm();
    });
}

// Shows one of four states, tested in this order: nothing without a project, a progress bar, an
// error with retry, or the folder search with its choice.
void ViewerCaptureMoveDestinationForm::rebuildFolderArea()
{
    clearLayout(m_folderArea);
    // `clearLayout` has just deleted the layout this pointed to, if there was one; null tells
    // `rebuildFolderChoice` that there is nothing to fill.
    m_folderChoiceHolder = nullptr;
    if (!m_chosenProjectId) {
        return;
    }
    if (m_loading) {
        auto *progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("viewer-capture-move-loading"));
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        m_folderArea->addWidget(progress);
        return;
    }
    if (m_folderError) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel *text = errorLabel(this);
        text->setText(*m_folderError);
        text->show();
        line->addWidget(text, 1);
        auto *retry = new QPushButton(QStringLiteral("Poskusi znova"));
        retry->setObjectName(QStringLiteral("viewer-capture-move-retry"));
        setViewerButtonKind(retry, ViewerButtonKind::text);
        connect(retry, &QPushButton::clicked, this, [this] { retryFolders(); });
        line->addWidget(retry);
        m_folderArea->addWidget(row);
        return;
    }
    // The new field starts empty, matching the filter `loadFolders` cleared. It sits outside the
    // choice's layout, so typing rebuilds the choice below and leaves the field and its cursor in
    // place.
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("viewer-capture-move-folder-search"));
    search->setPlaceholderText(QStringLiteral("Poišči podmapo"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this,
        [this](const QString &text) { setFolderFilter(text); });
    m_folderArea->addWidget(search);
    m_folderChoiceHolder = new QVBoxLayout;
    m_folderArea->addLayout(m_folderChoiceHolder);
    rebuildFolderChoice();
}

void ViewerCaptureMoveDestinationForm::setFolderFilter(const QString &text)
{
    m_folderFilter = text.trimmed().toLower();
    rebuildFolderChoice();
}

void ViewerCaptureMoveDestinationForm::rebuildFolderChoice()
{
    if (!m_folderChoiceHolder) {
        return;
    }
    clearLayout(m_folderChoiceHolder);
    // The first item stands for the project's top level with an empty value, which the change
    // callback turns into no folder. It stays listed under any filter.
    QList<ViewerDropdownItem> items{ { .value = QString(),
        .text = QStringLiteral("Izven map · koren projekta") } };
    for (const KorvaneFolder &folder : std::as_const(m_folders)) {
        if (folder.isProjectRoot) {
            continue;
        }
        const QString path = viewerMoveFolderPath(folder, m_folders);
        // The filter searches the whole path, so a parent's name also finds its subfolders:
        // "arhiv" finds "Arhiv / 2". The chosen folder stays listed even when it does not match,
        // so filtering does not lose the choice.
        if (folder.id == m_chosenFolderId || path.toLower().contains(m_folderFilter)) {
            items.append({ .value = folder.id, .text = path });
        }
    }
    auto *choice = new ViewerDropdownButtonFormField({ .labelText = QStringLiteral("Ciljna mapa") },
        QVariant(m_chosenFolderId.value_or(QString())), items, [this](const QVariant &value) {
            const QString id = value.toString();
            chooseFolder(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        });
    // The name changes with the project and the load: project p1 at generation 3 ends in "p1-3".
    choice->setObjectName(QStringLiteral("viewer-capture-move-folder-")
        + m_chosenProjectId.value_or(QString()) + u'-' + QString::number(m_generation));
    m_folderChoiceHolder->addWidget(choice);
}

void ViewerCaptureMoveDestinationForm::chooseFolder(const std::optional<QString> &folderId)
{
    m_chosenFolderId = folderId;
}

// A new project needs no folders, so a running or failed load blocks existing-project mode alone.
// With no project chosen the button stays enabled, and `confirm` then reports the missing choice.
void ViewerCaptureMoveDestinationForm::refreshConfirm()
{
    m_confirm->setEnabled(m_newProject || (!m_loading && !m_folderError));
}

QString ViewerCaptureMoveDestinationForm::fieldError() const
{
    return m_newProject ? m_nameError : m_projectError;
}

void ViewerCaptureMoveDestinationForm::confirm()
{
    if (!m_confirm->isEnabled()) {
        return;
    }
    if (m_newProject) {
        // The raw text is checked and the trimmed one is handed over; a valid name also clears an
        // error left by an earlier attempt.
        const std::optional<QString> error =
            viewerMoveNewProjectNameError(m_newName, m_inputs.projects);
        m_nameError = error.value_or(QString());
        m_nameErrorLabel->setText(m_nameError);
        m_nameErrorLabel->setVisible(error.has_value());
        if (error) {
            return;
        }
        const ViewerCaptureMoveDestination destination{ .newProjectName = trimmedText(m_newName) };
        guardedCall(logFailure, [&] { m_onConfirmed(destination); });
        return;
    }
    // `validate` makes the field check itself; `m_projectError` keeps the message for
    // `fieldError`.
    m_projectChoice->validate();
    if (!m_chosenProjectId) {
        m_projectError = QStringLiteral("Izberi ciljni projekt.");
        return;
    }
    const ViewerCaptureMoveDestination destination{ .projectId = m_chosenProjectId,
        .folderId = m_chosenFolderId };
    guardedCall(logFailure, [&] { m_onConfirmed(destination); });
}

// The form comes first because the dialog takes it as its body and its buttons as actions.
// `result` links the two: its `confirm` supplies the form's callback, and its `open` receives
// `onResult`.
ViewerModalDialog *openCaptureMoveDestinationDialog(QWidget *parent,
    ViewerCaptureMoveDestinationInputs inputs,
    std::function<void(std::optional<ViewerCaptureMoveDestination>)> onResult)
{
    const ViewerFormDialogResult<ViewerCaptureMoveDestination> result;
    auto *form = new ViewerCaptureMoveDestinationForm(std::move(inputs), result.confirm());
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Premakni fotografije v projekt");
    options.icon = kDestinationMoveGlyph;
    options.body = form;
    options.actions = { form->cancelButton(), form->confirmButton() };
    options.maxWidth = kDialogWidth;
    options.scrollable = true;
    return result.open(std::move(options), parent, QStringLiteral("viewer-capture-move-dialog"),
        form->cancelButton(), std::move(onResult));
}

} // namespace korvane
