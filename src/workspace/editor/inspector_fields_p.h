#pragma once

#include "look/viewer_dropdown_button_form_field.h"
#include "model/measurement_enums.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace korvane {

class ViewerEditController;

// The pieces the inspector is built from.
namespace inspector {

// Runs an edit; a change the controller's checks refuse changes nothing and shows nothing.
void apply(const std::function<void()> &edit);

ViewerDropdownButtonFormField *dropdown(const QString &label, const QVariant &value,
    QList<ViewerDropdownItem> items, ViewerDropdownButtonFormField::ChangeCallback onChanged);
// Items of the layers that are visible and unlocked, by name, in document order.
QList<ViewerDropdownItem> editableLayerItems(const ViewerEditController &editor);

// The width picker's items (the line's own width among them) and the marker symbol picker's
// (the photo link only as the marker's own symbol, and then disabled).
QList<ViewerDropdownItem> strokeWidthItems(double current);
QList<ViewerDropdownItem> markerSymbolItems(SketchMarkerSymbol current);

// A one-line field that hands its text to `onSubmit` when Enter is pressed.
QLineEdit *lineField(const QString &label, const QString &text, int maxLength,
    std::function<void(const QString &)> onSubmit, QVBoxLayout *into);
// A field of up to three lines; Ctrl+Enter submits, Enter starts a new line.
QPlainTextEdit *multiLineField(const QString &label, const QString &text, int maxLength,
    std::function<void(const QString &)> onSubmit, QVBoxLayout *into);
void addSwitch(const QString &label, bool checked, bool enabled,
    std::function<void(bool)> onChanged, QVBoxLayout *into, const QString &key);

// The fields of each element kind.
void addLineFields(ViewerEditController &editor, QVBoxLayout *into);
void addAreaFields(ViewerEditController &editor, QVBoxLayout *into);
void addTextFields(ViewerEditController &editor, QVBoxLayout *into);
void addMarkerFields(ViewerEditController &editor, QVBoxLayout *into);

} // namespace inspector
} // namespace korvane
