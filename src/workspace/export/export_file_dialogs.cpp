/*
 * Asks for a save path or a folder without blocking: the Qt dialogs are opened and the answer
 * arrives later through the callback. chooseSavePathWithExtension() builds on the virtual
 * chooseSavePath(), giving askForSavePath() a lambda that repeats the question with whatever name
 * it suggests. That lambda holds this, so the object has to outlive the asking.
 */
#include "workspace/export/export_file_dialogs.h"

#include "base/save_path.h"

#include <QFileDialog>
#include <QPointer>

namespace korvane {

ExportFileDialogs::~ExportFileDialogs() = default;

void ExportFileDialogs::chooseSavePathWithExtension(
    const ExportSaveRequest &request, QWidget *parent, Chosen chosen)
{
    askForSavePath(
        request.extension, request.suggestedName,
        [this, request, parent](const QString &suggested, SavePathAnswer answer) {
            ExportSaveRequest asked = request;
            asked.suggestedName = suggested;
            chooseSavePath(asked, parent, std::move(answer));
        },
        std::move(chosen));
}

void SystemExportFileDialogs::chooseSavePath(
    const ExportSaveRequest &request, QWidget *parent, Chosen chosen)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // For the extension "pdf" the filter ends in "(*.pdf)", and a name typed without a suffix gets
    // ".pdf".
    dialog->setNameFilter(request.typeLabel + QStringLiteral(" (*.") + request.extension + u')');
    dialog->setDefaultSuffix(request.extension);
    dialog->setLabelText(QFileDialog::Accept, request.confirmText);
    dialog->selectFile(request.suggestedName);
    // finished() is emitted on cancelling too, so the caller also hears of that. The result is
    // checked first because selectedFiles() can still name a file after a cancel.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first())
                                                               : std::nullopt);
    });
    dialog->open();
}

void SystemExportFileDialogs::chooseFolder(
    const QString &confirmText, QWidget *parent, Chosen chosen)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, confirmText);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QStringList files = dialog->selectedFiles();
        chosen(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first())
                                                               : std::nullopt);
    });
    // open() returns at once, so the callback runs after this method has ended.
    dialog->open();
}

} // namespace korvane
