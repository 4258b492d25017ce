/*
 * Builds the modal dialog that lists a project's archived folders and hands back the one to
 * restore. viewerArchivedFolders() picks and sorts the folders, showViewerFolderArchive() turns
 * them into rows, and openViewerArchiveDialog() supplies the frame and opens it. A restore click
 * does not call the caller directly: it stores the folder in shared state and accepts the dialog,
 * and the finished handler then passes the stored folder on.
 */
#include "cloud/screens/viewer_cloud_folder_archive_dialog.h"

#include "cloud/screens/cloud_screen_parts.h"
#include "look/viewer_modal_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

namespace korvane {

namespace {

constexpr char16_t kRestoreGlyph = 0xe929; // Material Icons "restore_from_trash"
constexpr int kFolderMarkSize = 22;

// The row is created without a parent; adding it to the column of the dialog's body gives it one.
// Without `canRestore` it only names the folder and `onRestore` is never connected.
QWidget *archivedFolderRow(
    const KorvaneFolder &folder, bool canRestore, const std::function<void()> &onRestore)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("viewer-archived-folder-") + folder.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    line->addWidget(cloudGlyphLabel(cloudGlyphs::folder, kFolderMarkSize));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(cloudHeading(folder.name));
    texts->addWidget(
        cloudMutedText(QStringLiteral("Podmape, fotografije in mere so ohranjene."), row));
    line->addLayout(texts, 1);
    if (canRestore) {
        QToolButton *restore = cloudIconButton(kRestoreGlyph, QStringLiteral("Obnovi"),
            QStringLiteral("viewer-restore-folder-") + folder.id);
        // The row is the connection's context, so the callback cannot run once the row is gone.
        QObject::connect(restore, &QToolButton::clicked, row, onRestore);
        line->addWidget(restore);
    }
    return row;
}

} // namespace

QList<KorvaneFolder> viewerArchivedFolders(
    const ViewerProjectPackage &package, const QSet<QString> &archivedFolderIds)
{
    QList<KorvaneFolder> folders;
    for (const KorvaneFolder &folder : package.folders) {
        // The project root is left out even when its id is in the archived set.
        if (!folder.isProjectRoot && archivedFolderIds.contains(folder.id)) {
            folders.append(folder);
        }
    }
    // Names compare by code unit, not by Slovene rules: "Zid" comes before "klet", and "Čumnata"
    // after both. Folders of the same name keep their package order because the sort is stable.
    std::stable_sort(folders.begin(), folders.end(),
        [](const KorvaneFolder &a, const KorvaneFolder &b) { return a.name < b.name; });
    return folders;
}

ViewerModalDialog *showViewerFolderArchive(QWidget *parent, const QList<KorvaneFolder> &folders,
    bool canRestore, std::function<void(const KorvaneFolder &)> onRestore)
{
    // Both holders are shared because the row callbacks are made before the dialog exists and run
    // long after this function has returned.
    auto chosen = std::make_shared<std::optional<KorvaneFolder>>();
    auto dialogOf = std::make_shared<QPointer<ViewerModalDialog>>();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (folders.isEmpty()) {
        column->addWidget(cloudText(QStringLiteral("V tem projektu ni arhiviranih map.")));
    }
    for (const KorvaneFolder &folder : folders) {
        // The folder is captured by value, since the caller's list may be gone by the time of the
        // click.
        column->addWidget(archivedFolderRow(folder, canRestore, [chosen, dialogOf, folder] {
            *chosen = folder;
            if (*dialogOf) {
                (*dialogOf)->accept();
            }
        }));
    }
    auto *close = cloudButton(QStringLiteral("Zapri"),
        QStringLiteral("viewer-folder-archive-close"), ViewerButtonKind::text);
    ViewerModalDialog *dialog = openViewerArchiveDialog(parent, QStringLiteral("Arhiv map"), body,
        { close }, ViewerModalDialog::narrowWidth, QStringLiteral("viewer-folder-archive-dialog"));
    *dialogOf = dialog;
    // Connecting after the dialog was opened is in time: open() does not wait for the user, so no
    // click is handled before this function returns.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(
        dialog, &QDialog::finished, dialog, [chosen, onRestore = std::move(onRestore)](int) {
            // `chosen` is still empty when the dialog was closed without a restore click, and then
            // nothing is reported.
            if (*chosen && onRestore) {
                onRestore(**chosen);
            }
        });
    return dialog;
}

ViewerModalDialog *openViewerArchiveDialog(QWidget *parent, const QString &title, QWidget *body,
    const QList<QWidget *> &actions, qreal maxWidth, const QString &objectName)
{
    ViewerModalDialog::Options frame;
    frame.title = title;
    frame.icon = cloudGlyphs::archive;
    frame.body = body;
    frame.actions = actions;
    frame.maxWidth = maxWidth;
    auto *dialog = new ViewerModalDialog(std::move(frame), parent);
    dialog->setObjectName(objectName);
    // The dialog deletes itself on closing, so a caller that keeps the returned pointer needs a
    // guarded one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace korvane
