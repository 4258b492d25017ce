#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace korvane {

// The save dialog of a single-photo export: one labelled file type with its extension, the
// confirm button and the suggested name.
struct ExportSaveRequest
{
    QString typeLabel;
    QString extension;
    QString confirmText;
    QString suggestedName;

    bool operator==(const ExportSaveRequest &) const = default;
};

// The platform's save and folder dialogs of exports, behind a seam so that tests script the
// user's choice. `chosen` gets the path, none when cancelled; it may run after `parent` went.
class ExportFileDialogs
{
public:
    using Chosen = std::function<void(const std::optional<QString> &path)>;

    virtual ~ExportFileDialogs();
    virtual void chooseSavePath(
        const ExportSaveRequest &request, QWidget *parent, Chosen chosen) = 0;
    // chooseSavePath until the path with the request's extension is one the user confirmed
    // (askForSavePath); `chosen` gets that path, or none when the user cancelled.
    void chooseSavePathWithExtension(
        const ExportSaveRequest &request, QWidget *parent, Chosen chosen);
    // A folder, new folders allowed; `confirmText` labels the dialog's confirm action.
    virtual void chooseFolder(const QString &confirmText, QWidget *parent, Chosen chosen) = 0;
};

// Through QFileDialog.
class SystemExportFileDialogs : public ExportFileDialogs
{
public:
    void chooseSavePath(const ExportSaveRequest &request, QWidget *parent, Chosen chosen) override;
    void chooseFolder(const QString &confirmText, QWidget *parent, Chosen chosen) override;
};

} // namespace korvane
