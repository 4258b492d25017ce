/*
 * Shows the cloud inbox as a row of controls above a photo grid, switching between the waiting
 * photos and the archive. The owner supplies all data and actions as one inputs value: setInputs()
 * replaces it, refresh() brings the controls in line and updateGrid() passes it to the existing
 * grid. Switching to or from the archive builds a new grid instead. User actions go back through
 * the callbacks in the inputs, and a source's actions are first offered in a dialog.
 */
#include "cloud/screens/viewer_cloud_inbox_view.h"

#include "base/guarded_call.h"
#include "cloud/screens/cloud_screen_parts.h"
#include "library/viewer_unorganized_grid.h"
#include "look/theme_data.h"
#include "look/viewer_modal_dialog.h"
#include "look/viewer_popup_menu_button.h"
#include "look/viewer_theme_scope.h"
#include "shell/viewer_loading_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

// The order matters: refresh() needs the controls from buildScreen(), and updateGrid() uses m_grid
// without a test, so the grid has to exist before the first setInputs().
ViewerCloudInboxView::ViewerCloudInboxView(ViewerCloudInboxInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("viewer-cloud-inbox"));
    buildScreen();
    refresh();
    rebuildGrid();
}

ViewerCloudInboxView::~ViewerCloudInboxView()
{
    // Lowered before the dialog is rejected, so that a choice handled during the teardown does not
    // call the owner's action.
    m_shown = false;
    if (m_sourceDialog) {
        m_sourceDialog->reject();
    }
}

void ViewerCloudInboxView::buildScreen()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_back = cloudButton(QStringLiteral("Projekti"), QStringLiteral("viewer-cloud-inbox-back"),
        ViewerButtonKind::text, cloudGlyphs::arrowBack, this);
    // The owner's actions run as copies: they give the view new inputs while they run.
    connect(m_back, &QPushButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onBack); });
    controls->addWidget(m_back);
    m_archiveSwitch = cloudButton(QString(), QStringLiteral("viewer-cloud-inbox-toggle-archive"),
        ViewerButtonKind::text, 0, this);
    connect(m_archiveSwitch, &QPushButton::clicked, this,
        [this] { setShowingArchive(!m_showingArchive); });
    controls->addWidget(m_archiveSwitch);
    controls->addStretch(1);
    // Reads m_inputs whenever the button asks for its entries, so new inputs need no new menu.
    // Each entry's value is the source's index, which openSource() checks against the sources held
    // by then.
    m_sources = new ViewerPopupMenuButton([this] {
        QList<ViewerMenuEntry> entries;
        for (int index = 0; index < m_inputs.sources.size(); ++index) {
            entries.append({ .value = index,
                .text = viewerCloudInboxSourceLabel(m_inputs.sources.at(index), index),
                .height = 48 });
        }
        return entries;
    });
    m_sources->setObjectName(QStringLiteral("viewer-cloud-inbox-sources"));
    m_sources->setIcon(cloudGlyphs::folder);
    m_sources->setMenuTooltip(QStringLiteral("Izvorni projekti in arhiv"));
    connect(m_sources, &ViewerPopupMenuButton::selected, this,
        [this](const QVariant &value) { openSource(value.toInt()); });
    controls->addWidget(m_sources);
    m_refresh = cloudIconButton(cloudGlyphs::refresh, QStringLiteral("Osveži Neurejeno"),
        QStringLiteral("viewer-cloud-inbox-refresh"));
    connect(m_refresh, &QToolButton::clicked, this,
        [this] { guardedCallCopy(logFailure, m_inputs.onRefresh); });
    controls->addWidget(m_refresh);
    column->addLayout(controls);

    m_loading = new ViewerLoadingBar;
    column->addWidget(m_loading);
    m_partial =
        cloudText(QStringLiteral("Nekaterih izvornih projektov ni bilo mogoče preveriti. Za "
                                 "celoten seznam osveži Neurejeno."));
    m_partial->setObjectName(QStringLiteral("viewer-cloud-inbox-partial"));
    QPalette palette = m_partial->palette();
    palette.setColor(QPalette::WindowText, themeOf(this).colorScheme.error);
    m_partial->setPalette(palette);
    column->addWidget(m_partial);
    // Holds only the grid, so rebuildGrid() can swap it without disturbing the rows above; the
    // stretch gives it the height that is left.
    m_gridHolder = new QVBoxLayout;
    m_gridHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_gridHolder, 1);
}

// Keeps the grid widget, unlike a switch of the archive, so an update arriving while photos are
// being selected does not replace the grid under the user.
void ViewerCloudInboxView::setInputs(ViewerCloudInboxInputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
    updateGrid();
}

void ViewerCloudInboxView::setShowingArchive(bool archive)
{
    if (archive == m_showingArchive || m_inputs.busy) {
        return;
    }
    // Set before the two calls below, since both read it to choose labels, photos and actions.
    m_showingArchive = archive;
    refresh();
    rebuildGrid(); // made afresh, with an empty selection
}

void ViewerCloudInboxView::refresh()
{
    const bool busy = m_inputs.busy;
    m_back->setEnabled(!busy);
    const ColorScheme &scheme = themeOf(this).colorScheme;
    if (m_showingArchive) {
        m_archiveSwitch->setText(QStringLiteral("Neurejeno"));
        m_archiveSwitch->setIcon(cloudGlyphIcon(cloudGlyphs::inbox, scheme.primary));
    } else {
        // The count is worked out from the sources at each refresh: three archived photos give
        // "Arhiv · 3". In the archive the same button leads back and carries no number.
        m_archiveSwitch->setText(QStringLiteral("Arhiv · ")
            + QString::number(viewerCloudInboxArchivedCaptures(m_inputs.sources).size()));
        m_archiveSwitch->setIcon(cloudGlyphIcon(cloudGlyphs::archive, scheme.primary));
    }
    m_archiveSwitch->setEnabled(!busy);
    // Loading alone blocks only the refresh button; the busy flag blocks all four controls.
    m_sources->setMenuEnabled(!m_inputs.sources.isEmpty() && !busy);
    m_refresh->setEnabled(!m_inputs.loading && !busy);
    m_loading->setVisible(m_inputs.loading);
    m_partial->setVisible(m_inputs.failedSourceCount > 0);
}

ViewerUnorganizedGridInputs ViewerCloudInboxView::gridInputs() const
{
    ViewerUnorganizedGridInputs grid;
    grid.photos =
        m_showingArchive ? viewerCloudInboxArchivedCaptures(m_inputs.sources) : m_inputs.captures;
    grid.title = m_showingArchive ? QStringLiteral("Arhiv") : QStringLiteral("Neurejeno");
    grid.busy = m_inputs.busy;
    grid.canMove = m_inputs.canMove && !m_showingArchive;
    // The callbacks below capture copies of the owner's actions rather than this view, so an
    // action stays alive even if it replaces m_inputs while it runs.
    const auto open = m_showingArchive ? m_inputs.onOpenArchivedCapture : m_inputs.onOpenCapture;
    grid.onOpen = [open](const ViewerCapture &capture) {
        if (open) {
            open(capture);
        }
    };
    // In the archive onMove stays unset and canMove is false, so archived photos cannot be moved
    // from here.
    if (!m_showingArchive) {
        grid.onMove = [move = m_inputs.onMoveCaptures](const ViewerPhotoIds &keys) {
            if (move) {
                // A set drops the order of the selection; viewerCloudInboxMoveSelection() restores
                // the inbox's order when it looks the keys up.
                move(QSet<QString>(keys.begin(), keys.end()));
            }
        };
    }
    grid.onRecheckMove = m_inputs.onRecheckMove;
    grid.sort = m_inputs.sort;
    grid.onSortChanged = m_inputs.onSortChanged;
    // The key includes the project id, because the grid mixes photos of several projects and a
    // capture id alone would not tell which one is meant.
    grid.keyOf = [](const ViewerCapture &capture) -> std::optional<QString> {
        return viewerCloudInboxCaptureKey(capture);
    };
    return grid;
}

void ViewerCloudInboxView::rebuildGrid()
{
    if (m_grid) {
        // Hidden at once because deleteLater() waits for the event loop, and until then the old
        // grid would show beside the new one.
        m_grid->hide();
        m_grid->deleteLater(); // a tile's click may have asked for this
    }
    m_grid = new ViewerUnorganizedGrid(gridInputs());
    m_gridHolder->addWidget(m_grid);
}

void ViewerCloudInboxView::updateGrid()
{
    m_grid->setInputs(gridInputs());
}

void ViewerCloudInboxView::openSource(int index)
{
    // The index comes from a menu that may have been opened before the inputs changed, so it can
    // lie outside the list. An open dialog blocks a second one.
    if (index < 0 || index >= m_inputs.sources.size() || m_inputs.busy || m_sourceDialog) {
        return;
    }
    // A copy, because setInputs() may replace the list while the dialog is open; the chosen action
    // then still gets the source whose name the title shows.
    const ViewerCloudInboxSource source = m_inputs.sources.at(index);
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("viewer-cloud-inbox-source-options"));
    auto *column = new QVBoxLayout(options);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    ViewerModalDialog::Options frame;
    frame.title = source.project.projectName;
    frame.icon = cloudGlyphs::folder;
    frame.body = options;
    frame.maxWidth = ViewerModalDialog::narrowWidth;
    frame.bodyPadding = QMargins(16, 12, 16, 16);
    auto *dialog = new ViewerModalDialog(std::move(frame), this);
    dialog->setObjectName(QStringLiteral("viewer-cloud-inbox-source-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    for (const ViewerCloudInboxSourceAction action :
        viewerCloudInboxSourceActions(source, m_inputs.showAccess)) {
        QPushButton *choice = cloudButton(viewerCloudInboxSourceActionText(action),
            QStringLiteral("viewer-cloud-inbox-source-action-%1").arg(int(action)),
            ViewerButtonKind::text);
        choice->setMinimumHeight(44);
        // The dialog is the receiver, so the connection ends with it; the separate guard tells
        // whether the view still exists once the dialog has closed.
        connect(choice, &QPushButton::clicked, dialog,
            [this, dialog, source, action, guard = QPointer<ViewerCloudInboxView>(this)] {
                // Closed before the action runs, so a window the action opens does not compete
                // with this modal one.
                dialog->accept();
                if (guard && m_shown) {
                    guardedCallCopy(logFailure, m_inputs.onSourceAction, source, action);
                }
            });
        column->addWidget(choice);
    }
    m_sourceDialog = dialog;
    dialog->open();
}

} // namespace korvane
