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

    // The height that shows its head: the title, the layer and the element's first field (the
    // length of a line, the name of an area or marker, the text of a note); without a
    // selection, all of it.
    int leadHeight() const;

private:
    int m_leadItems = 0; // the layout's items that make the head
};

} // namespace korvane
