#pragma once

#include "look/viewer_modal_dialog.h"
#include "model/measurement_enums.h"

#include <QString>

#include <optional>

class QLineEdit;
class QSlider;

namespace korvane {

class ViewerDropdownButtonFormField;
struct SketchLayer;

// The dialog that adds ("Dodaj sloj") or edits ("Uredi sloj") a layer: its name (at most
// 40 characters), colour and opacity (15 to 100 % in steps of 5). It finishes with `save`,
// with `remove` (offered only for an existing layer that is not the document's only one), or
// rejected.
class LayerEditorDialog : public ViewerModalDialog
{
public:
    enum Result { dismissed = 0, save = 1, remove = 2 };

    LayerEditorDialog(const std::optional<SketchLayer> &layer, bool canDelete, QWidget *parent);

    QString name() const; // trimmed
    SketchLineColor color() const;
    double opacity() const;
    QLineEdit *nameField() const { return m_name; }
    QSlider *opacitySlider() const { return m_opacity; }
    ViewerDropdownButtonFormField *colorField() const { return m_color; }

private:
    LayerEditorDialog(Options options, QWidget *parent);

    QLineEdit *m_name = nullptr;
    ViewerDropdownButtonFormField *m_color = nullptr;
    QSlider *m_opacity = nullptr;
};

// The slider's position (0..17) for an opacity, and back.
int layerOpacityStep(double opacity);
double layerOpacityOfStep(int step);
// "45%".
QString layerOpacityLabel(double opacity);

} // namespace korvane
