/*
 * Shows Qt's file dialogs without blocking and reports the choice through a callback. Both system
 * choosers set up a dialog that deletes itself and leave the answer to openAndAnswer. The variant
 * with an extension runs chooseFileToSave through askForSavePath, so it works with any
 * implementation of the service.
 */
#include "shell/page/file_dialog_service.h"

#include "base/save_path.h"

#include <QFileDialog>

namespace korvane {

namespace {

// Opens `dialog`; `chosen` runs exactly once: on acceptance with the file, on any other end
// with none.
void openAndAnswer(QFileDialog *dialog, FileDialogService::Chosen chosen)
{
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        // The dialog may still name a file or folder after a cancel, so the result is checked as
        // well as the list.
        if (result == QDialog::Accepted && !files.isEmpty()) {
            chosen(files.first());
        } else {
            chosen(std::nullopt);
        }
    });
    // Returns at once; the answer comes later through the connection made above.
    dialog->open();
}

} // namespace

void FileDialogService::chooseFileToSaveWithExtension(
    const FileSaveRequest &request, const QString &extension, QWidget *parent, Chosen chosen)
{
    askForSavePath(
        extension, request.suggestedName,
        [this, request, parent](const QString &suggested, SavePathAnswer answer) {
            FileSaveRequest asked = request;
            asked.suggestedName = suggested;
            chooseFileToSave(asked, parent, std::move(answer));
        },
        std::move(chosen));
}

void SystemFileDialogService::chooseFileToOpen(
    const FileOpenRequest &request, QWidget *parent, Chosen chosen)
{
    auto *dialog = new QFileDialog(parent);
    // Nothing keeps a pointer to the dialog, so it has to free itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.confirmButtonText);
    dialog->setNameFilters(nameFilters(request.typeGroups));
    openAndAnswer(dialog, std::move(chosen));
}

void SystemFileDialogService::chooseFileToSave(
    const FileSaveRequest &request, QWidget *parent, Chosen chosen)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Unlike ExistingFile, this mode accepts a name that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setLabelText(QFileDialog::Accept, request.confirmButtonText);
    dialog->setNameFilters(nameFilters(request.typeGroups));
    if (!request.defaultSuffix.isEmpty()) {
        dialog->setDefaultSuffix(request.defaultSuffix);
    }
    dialog->selectFile(request.suggestedName);
    openAndAnswer(dialog, std::move(chosen));
}

QStringList SystemFileDialogService::nameFilters(const QList<FileTypeGroup> &groups)
{
    QStringList filters;
    for (const FileTypeGroup &group : groups) {
        QStringList patterns;
        for (const QString &extension : group.extensions) {
            patterns.append(QStringLiteral("*.") + extension);
        }
        // Qt reads the patterns from the parentheses, separated by spaces: label "Slike" with png
        // and jpg becomes "Slike (*.png *.jpg)".
        filters.append(group.label + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

} // namespace korvane
