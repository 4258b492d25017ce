#pragma once

#include "model/viewer_project_package.h"
#include "shell/page/page_view_state.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvane {

class ViewerEditController;

// What saving edits as a new package reads and changes of the page.
class LocalSavePage
{
public:
    virtual ~LocalSavePage();

    // The edit gate: false when editing is refused, after it showed its own status text.
    virtual bool requireEditAccess() = 0;
    // The edit rule without any message, asked again after every awaited step.
    virtual bool canEdit() const = 0;
    virtual bool isMounted() const = 0;
    virtual bool isEditMode() const = 0;
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    virtual QWidget *dialogParent() const = 0;

    // The open package; the same object for as long as the same package stays open.
    virtual PagePackage package() const = 0;
    virtual std::optional<QString> selectedCaptureId() const = 0;
    virtual ViewerEditController *activeEditor() = 0;
    // Every edit controller of the tab, by capture id.
    virtual PageEditors editors() const = 0;
    // The package's captures as shown in the tab, with their edited documents and photos.
    virtual QList<ViewerCapture> effectiveCaptures() const = 0;
    // Moves on with every change of the signed-in account.
    virtual quint64 syncGeneration() const = 0;
    virtual std::optional<QString> accountId() const = 0;

    // Records a saved package file in the recent files, with the selected capture as shown for
    // its picture; runs on without being awaited.
    virtual void recordRecentPackage(const QString &path) { Q_UNUSED(path); }
};

} // namespace korvane
