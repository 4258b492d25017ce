#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// One group of file types an open dialog offers: a label and its extensions without dots.
struct FileTypeGroup
{
    QString label;
    QStringList extensions;

    bool operator==(const FileTypeGroup &) const = default;
};

struct FileOpenRequest
{
    QString confirmButtonText;
    QList<FileTypeGroup> typeGroups;

    bool operator==(const FileOpenRequest &) const = default;
};

struct FileSaveRequest
{
    QString confirmButtonText;
    QList<FileTypeGroup> typeGroups;
    QString suggestedName;
    // Added by the dialog to a name typed without an extension, so that the question about
    // replacing a file asks about the name that is used; empty: none.
    QString defaultSuffix{};

    bool operator==(const FileSaveRequest &) const = default;
};

// The system's file dialogs, behind a seam so that tests script the user's choice.
class FileDialogService
{
public:
    using Chosen = std::function<void(const std::optional<QString> &path)>;

    virtual ~FileDialogService() = default;

    // Asks for one file to open, over `parent`; `chosen` gets its path, or none when the user
    // cancelled. It may be called after the dialog's parent has gone.
    virtual void chooseFileToOpen(
        const FileOpenRequest &request, QWidget *parent, Chosen chosen) = 0;
    // Asks where to save one file, over `parent`; `chosen` gets the path as the user confirmed
    // it, or none when the user cancelled (and always none where no save dialog is given).
    virtual void chooseFileToSave(const FileSaveRequest &request, QWidget *parent, Chosen chosen)
    {
        Q_UNUSED(request);
        Q_UNUSED(parent);
        chosen(std::nullopt);
    }
    // chooseFileToSave until the path with `extension` is one the user confirmed
    // (askForSavePath); `chosen` gets that path, or none when the user cancelled.
    void chooseFileToSaveWithExtension(
        const FileSaveRequest &request, const QString &extension, QWidget *parent, Chosen chosen);
};

// The platform's own dialogs, through QFileDialog.
class SystemFileDialogService : public FileDialogService
{
public:
    void chooseFileToOpen(const FileOpenRequest &request, QWidget *parent, Chosen chosen) override;
    void chooseFileToSave(const FileSaveRequest &request, QWidget *parent, Chosen chosen) override;

    // The dialog's name filters: "Projekt Korvane (*.korvane)", one per group.
    static QStringList nameFilters(const QList<FileTypeGroup> &groups);
};

} // namespace korvane
