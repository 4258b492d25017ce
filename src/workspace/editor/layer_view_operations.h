#pragma once

#include "model/measurement_document.h"

#include <QSet>
#include <QString>

#include <optional>

namespace korvane {

class CaptureSelectionController;
class ViewerEditController;
class WorkspacePage;
struct PageViewState;

// Lines of `document` on the layer whose ids the capture's view hides.
int hiddenLineCountForLayer(const PageViewState &view, const MeasurementDocument &document,
    const QString &captureId, const QString &layerId);

// The page's operations behind the layer rail: showing, hiding and isolating layers in the
// view of the shown capture, returning to the stored visibility, and hiding and showing lines.
// The view state (shown layers, the isolation memory, hidden lines) belongs to the tab and is
// never written into the document; only while the layer-edit gate holds does showing or hiding
// a layer go to the edit controller instead. Every operation does nothing without a shown
// capture, changes the page's view in one step, sets the status line and rebuilds.
class LayerViewOperations
{
public:
    LayerViewOperations(WorkspacePage &page, CaptureSelectionController &selection);

    // Edit mode is on, the account may edit the open project and the page is not busy.
    bool layerEditGate();
    // The active edit controller's document, else the shown capture's stored document.
    std::optional<MeasurementDocument> shownDocument();

    void setLayerVisible(const QString &layerId, bool shown);
    void toggleLayerIsolation(const QString &layerId);
    void showAllLayers();
    void restoreLayerVisibility();
    void hideSelectedLines();
    void showAllLines();
    void showHiddenLinesForLayer(const QString &layerId);

    // Keeps only the selected lines on layers of `shownLayerIds` (and inside the stored
    // document), and the element selection only when it is one of those lines.
    void clearSelectionOutside(const QSet<QString> &shownLayerIds);
    void discardLayerIsolation(const QString &captureId);

private:
    const MeasurementDocument *storedDocument() const;
    std::optional<QString> shownCaptureId() const;
    void announce(const QString &text);

    WorkspacePage &m_page;
    CaptureSelectionController &m_selection;
};

} // namespace korvane
