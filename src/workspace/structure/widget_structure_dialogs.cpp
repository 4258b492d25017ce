/*
 * Shows each structure question as a modal dialog that deletes itself on close. open() returns at
 * once, and the answer comes later from the finished signal, which covers confirming, cancelling
 * and Escape alike. A result other than Accepted becomes an empty optional or false, so callers
 * need no separate cancel path.
 */
#include "workspace/structure/widget_structure_dialogs.h"

#include "workspace/structure/floor_level_manager_dialog.h"
#include "workspace/structure/structure_name_dialog.h"
#include "workspace/structure/structure_question_dialog.h"

namespace korvane {

void WidgetStructureDialogs::askFolderName(const QString &title, const QString &initialValue,
    QWidget *parent, std::function<void(std::optional<QString>)> answered)
{
    auto *dialog =
        new StructureNameDialog(StructureNameDialog::folderName(title), initialValue, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog still exists while finished is emitted, so its text can be read here; the
    // deletion on close comes later.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
        answered(result == QDialog::Accepted ? std::optional(dialog->text()) : std::nullopt);
    });
    dialog->open();
}

void WidgetStructureDialogs::ask(
    const StructureQuestion &question, QWidget *parent, std::function<void(bool)> answered)
{
    ViewerModalDialog *dialog = createStructureQuestionDialog(question, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
        [answered](int result) { answered(result == QDialog::Accepted); });
    dialog->open();
}

void WidgetStructureDialogs::manageFloorLevels(const QList<KorvaneFloorLevel> &levels,
    const QSet<QString> &usedIds, QWidget *parent,
    std::function<void(std::optional<QList<KorvaneFloorLevel>>)> answered)
{
    auto *dialog = new FloorLevelManagerDialog(levels, usedIds, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The edited list is read only on acceptance; otherwise the caller gets none and keeps its own
    // levels.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
        answered(result == QDialog::Accepted ? std::optional(dialog->savedLevels()) : std::nullopt);
    });
    dialog->open();
}

} // namespace korvane
