#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QObject;

namespace korvane {

class KorvaneViewerCanvas;
class KorvaneWorkspaceController;
class ViewerPrintService;

// What printing the visible view reads and changes of the page.
class ViewportPrintPage
{
public:
    virtual ~ViewportPrintPage();
    virtual bool isBusy() const = 0;
    // Mounted and not being disposed.
    virtual bool isActive() const = 0;
    virtual void setStatus(const QString &text, bool isError) = 0;
    // The selected capture's photo name as shown; none without a selected capture.
    virtual std::optional<QString> selectedPhotoName() const = 0;
    virtual bool hasCanvas() const = 0;
    // The PNG of what the photo view shows now; throws when the view cannot make it.
    virtual QByteArray visibleViewportPng() = 0;
    // Gone with the page: an answer that comes later is dropped.
    virtual QObject *context() const = 0;
};

// Prints what the photo view shows (the export menu's "Natisni vidni pogled") and says how it
// went in the status: sent, cancelled, or the failure. Nothing while the page is busy or without
// a photo view or a selected capture; the page is not made busy meanwhile.
void printCurrentViewport(
    const std::shared_ptr<ViewportPrintPage> &page, const ViewerPrintService &service);

// The photo view the workspace shows now, or none.
KorvaneViewerCanvas *shownPhotoCanvas(const KorvaneWorkspaceController &workspace);

} // namespace korvane
