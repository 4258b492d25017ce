#pragma once

#include "library/viewer_capture_move_destination.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class ViewerDropdownButtonFormField;
class ViewerModalDialog;

struct ViewerCaptureMoveDestinationInputs
{
    QList<ViewerMoveTargetProject> projects; // in the order to show
    int selectedCount = 0;
    int movedCount = 0;
    std::function<QFuture<QList<KorvaneFolder>>(const ViewerMoveTargetProject &)> loadFolders;
};

// The body of the dialog that asks where moved photos go: an existing project (found by a
// search, with one of its folders read on demand) or a new project by name. Folder loads run
// under a generation: a result that arrives after a newer load, a search change or the close
// is dropped. Confirming checks the form and hands over the destination.
class ViewerCaptureMoveDestinationForm : public QWidget
{
public:
    ViewerCaptureMoveDestinationForm(ViewerCaptureMoveDestinationInputs inputs,
        std::function<void(const ViewerCaptureMoveDestination &)> onConfirmed,
        QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isNewProjectMode() const { return m_newProject; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &folderError() const { return m_folderError; }
    const QList<KorvaneFolder> &folders() const { return m_folders; }
    quint64 generation() const { return m_generation; }
    // The error shown under the name field or the project choice, empty when none.
    QString fieldError() const;

    void setNewProjectMode(bool newProject);
    void setNewProjectName(const QString &name);
    void setProjectFilter(const QString &text);
    void chooseProject(const QString &id);
    void chooseFolder(const std::optional<QString> &folderId);
    void setFolderFilter(const QString &text);
    void retryFolders();
    // Validates and, when every check passes, confirms.
    void confirm();

private:
    void buildScreen();
    void showMode();
    void rebuildProjectChoice();
    void rebuildFolderArea();
    void rebuildFolderChoice();
    void loadFolders();
    void refreshConfirm();

    ViewerCaptureMoveDestinationInputs m_inputs;
    std::function<void(const ViewerCaptureMoveDestination &)> m_onConfirmed;
    bool m_newProject = false;
    std::optional<QString> m_chosenProjectId;
    QString m_newName;
    QString m_projectFilter;
    QString m_folderFilter;
    std::optional<QString> m_chosenFolderId;
    QList<KorvaneFolder> m_folders;
    bool m_loading = false;
    std::optional<QString> m_folderError;
    quint64 m_generation = 0;
    QString m_nameError;
    QString m_projectError;

    QPushButton *m_existingSegment = nullptr;
    QPushButton *m_newSegment = nullptr;
    QWidget *m_newSection = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameCounter = nullptr;
    QLabel *m_nameErrorLabel = nullptr;
    QWidget *m_existingSection = nullptr;
    QLineEdit *m_projectSearch = nullptr;
    QVBoxLayout *m_projectChoiceHolder = nullptr;
    ViewerDropdownButtonFormField *m_projectChoice = nullptr;
    QVBoxLayout *m_folderArea = nullptr;
    QVBoxLayout *m_folderChoiceHolder = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Opens the dialog "Premakni fotografije v projekt" over `parent`'s window; `onResult` gets the
// destination, or none when it was closed without confirming.
ViewerModalDialog *openCaptureMoveDestinationDialog(QWidget *parent,
    ViewerCaptureMoveDestinationInputs inputs,
    std::function<void(std::optional<ViewerCaptureMoveDestination>)> onResult);

} // namespace korvane
