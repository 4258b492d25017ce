#pragma once

#include "model/measurement_document.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class ViewerDropdownButtonFormField;
class ViewerNotificationSwitch;
class ViewerReviewController;
class ViewerReviewStyleControls;
class WorkspaceTonalButton;

// One entry of the panel's layer choice: a layer id and its name.
struct ViewerReviewLayerChoice
{
    QString id;
    QString name;

    bool operator==(const ViewerReviewLayerChoice &) const = default;
};

// The document's layers in document order, with the review layer named "Manjkajoče mere" (in
// its place when the document has it, else last).
QList<ViewerReviewLayerChoice> viewerReviewLayerChoices(const MeasurementDocument &document);
// The controller's layer when the choice holds it, else the first entry's.
QString viewerReviewEffectiveLayer(
    const QList<ViewerReviewLayerChoice> &choices, const QString &commentLayerId);

// The side panel of the shown photo's review: the open and adopted requests, the display
// switches, the layer choice, the comment buttons and the style of new image comments, the
// comments, text notes and marker notes of the layer (or of all layers), the controller's
// message and "Osveži pregled". It keeps no state: it follows the controller's `changed`, and
// every write goes through the controller. Comments are written in dialogs over the panel.
class ViewerReviewPanel : public QWidget
{
public:
    ViewerReviewPanel(ViewerReviewController &controller, MeasurementDocument document,
        std::function<void()> onClose, QWidget *parent = nullptr);
    ~ViewerReviewPanel() override;

    // Shows the controller's state.
    void render();

    struct Parts;
    const Parts &parts() const { return *m; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renderRequests();
    void renderComments(const QList<ViewerReviewLayerChoice> &choices, const QString &layer);
    void renderLayerChoice(const QList<ViewerReviewLayerChoice> &choices, const QString &layer);

    QPointer<ViewerReviewController> m_controller;
    MeasurementDocument m_document;
    std::function<void()> m_onClose;
    std::unique_ptr<Parts> m;
};

// The widgets the panel changes as the controller's state moves.
struct ViewerReviewPanel::Parts
{
    QToolButton *close = nullptr;
    QProgressBar *progress = nullptr;
    QWidget *requests = nullptr; // one row per open or adopted request
    ViewerNotificationSwitch *commentsVisible = nullptr;
    QVBoxLayout *layerSlot = nullptr;
    ViewerDropdownButtonFormField *layer = nullptr;
    QString layerKey; // the effective layer the dropdown was made for
    QCheckBox *allLayers = nullptr;
    QPushButton *addComment = nullptr;
    WorkspaceTonalButton *placeComment = nullptr; // a tonal icon button
    QLabel *placingHint = nullptr;
    ViewerReviewStyleControls *style = nullptr;
    QWidget *comments = nullptr; // the list of the layer
    QLabel *message = nullptr;
    QPushButton *refresh = nullptr;
};

} // namespace korvane
