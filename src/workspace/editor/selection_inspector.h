#pragma once

#include <QWidget>

namespace korvane {

class ViewerEditController;

// The inspector of the element selected in an edit controller, built from the controller's
// state of the moment (the page builds it anew on every change). Without a selection it offers
// the active layer; with one, the element's layer and the fields of its kind. Pickers and
// switches apply at once, text fields when submitted; every change goes through the
// controller, and a change it refuses leaves everything as it was. Text fields are keyed by
// their element's id and value, so a new element or value never shows stale typing.
class SelectionInspector : public QWidget
{
public:
    explicit SelectionInspector(ViewerEditController &editor, QWidget *parent = nullptr);
};

} // namespace korvane
