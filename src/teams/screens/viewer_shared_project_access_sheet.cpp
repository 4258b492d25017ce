/*
 * Builds the dialog that tells how a shared project may be used, and opens it over the parent.
 * accessRows turns the project into a two-column grid, taking the validity and date texts from the
 * shared project rules. showViewerSharedProjectAccess puts that grid, a footer and one closing
 * button into the dialog's options, then opens the dialog. Nothing is kept here between calls, so
 * each call makes a new dialog from the project as it is then.
 */
#include "teams/screens/viewer_shared_project_access_sheet.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "home/home_glyphs.h"
#include "look/viewer_modal_dialog.h"
#include "teams/screens/team_glyphs_p.h"
#include "teams/viewer_shared_projects_rules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace korvane {

namespace {

constexpr qreal kAccessSheetMaxWidth = 620;

QWidget *accessRows(const ViewerTeamSharedProject &project)
{
    auto *body = new QWidget;
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    // The list order is the row order on screen, so a new fact needs only another pair here.
    const QList<std::pair<QString, QString>> rows{
        { QStringLiteral("Ekipa"), project.teamName },
        { QStringLiteral("Dovoljenje"), QStringLiteral("Samo ogled") },
        { QStringLiteral("Veljavnost dostopa"), viewerSharedAccessValidity(project) },
        { QStringLiteral("Objavljena različica"),
            viewerSharedDate(project.backup.projectUpdatedAt) },
    };
    for (int row = 0; row < rows.size(); ++row) {
        QLabel *name = cloudText(rows[row].first);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        QLabel *value = cloudText(rows[row].second);
        // The values carry data such as the team name, so a text like "<b>A</b>" must appear as
        // typed and not be read as markup.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(value, row, 1);
    }
    grid->setColumnStretch(1, 1);
    return body;
}

} // namespace

ViewerModalDialog *showViewerSharedProjectAccess(
    QWidget *parent, const ViewerTeamSharedProject &project)
{
    auto *done = cloudButton(QStringLiteral("Končano"),
        QStringLiteral("shared-project-access-done"), ViewerButtonKind::filled);
    ViewerModalDialog::Options options;
    options.title = QStringLiteral("Dostop do projekta");
    options.subtitle = project.project.projectName;
    options.icon = homeGlyphs::people;
    options.body = accessRows(project);
    options.footer =
        cloudMutedText(QStringLiteral("Dostop se znova preveri ob odprtju projekta."), parent);
    options.actions = { done };
    options.maxWidth = kAccessSheetMaxWidth;
    options.scrollable = true;
    options.showClose = true;
    options.closeEnabled = true;
    // The options are moved into the dialog and must not be read after this line.
    auto *dialog = new ViewerModalDialog(std::move(options), parent);
    dialog->setObjectName(QStringLiteral("shared-project-access-dialog-") + project.identity());
    // Closing deletes the dialog, so a caller that keeps the returned pointer must guard it, for
    // example with QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the caller gets the pointer while the sheet is still showing.
    dialog->open();
    return dialog;
}

} // namespace korvane
