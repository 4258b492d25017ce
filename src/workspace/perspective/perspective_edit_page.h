#pragma once

#include "model/viewer_project_package.h"
#include "shell/page/page_view_state.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

class QWidget;

namespace korvane {

class ViewerEditController;

// What the perspective step reads and changes of the page.
class PerspectiveEditPage
{
public:
    virtual ~PerspectiveEditPage();

    // The edit gate: false when editing is refused, after it showed its own status text.
    virtual bool requireEditAccess() = 0;
    virtual bool isMounted() const = 0;
    virtual bool isBusy() const = 0;
    virtual void setBusy(bool busy) = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    virtual QWidget *dialogParent() const = 0;

    // The open package; the same object for as long as the same package stays open.
    virtual PagePackage package() const = 0;
    // The selected capture as shown (its effective capture), none when nothing is selected.
    virtual std::optional<ViewerCapture> selectedCapture() const = 0;
    virtual ViewerEditController *activeEditor() = 0;
    // The selected capture's photo once it is loaded.
    virtual std::optional<QByteArray> loadedPhoto() const = 0;
    virtual QSet<QString> hiddenLineIds(const QString &captureId) const = 0;
    virtual bool showsMeasurementUnits() const = 0;
    virtual bool hasDirtyEdits() const = 0;
    // Publishes pending edits to the cloud after a while, when the tab publishes on its own.
    virtual void scheduleAutomaticCloudPublish() { }
};

} // namespace korvane
