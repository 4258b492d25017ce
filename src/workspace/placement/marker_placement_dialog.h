#pragma once

#include "look/viewer_modal_dialog.h"
#include "model/measurement_enums.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace korvane {

class ViewerDropdownButtonFormField;

// What the marker dialog gives: the texts as typed (the edit controller trims and cuts them),
// the kind and the symbol.
struct MarkerPlacement
{
    QString label;
    QString note;
    SketchMarkerKind kind = SketchMarkerKind::point;
    SketchMarkerSymbol symbol = SketchMarkerSymbol::pin;

    bool operator==(const MarkerPlacement &) const = default;
};

// "Dodaj oznako": the marker's label (at most 50 characters, focused first), note (three
// lines, at most 800), kind and symbol (every symbol but the photo link, which only links
// floor plans to photos). "Dodaj" accepts it; "Prekliči" and closing reject it.
class MarkerPlacementDialog : public ViewerModalDialog
{
public:
    static constexpr int labelLimit = 50;
    static constexpr int noteLimit = 800;

    explicit MarkerPlacementDialog(QWidget *parent = nullptr);

    MarkerPlacement placement() const;
    QLineEdit *labelField() const { return m_label; }
    QPlainTextEdit *noteField() const { return m_note; }
    ViewerDropdownButtonFormField *kindField() const { return m_kind; }
    ViewerDropdownButtonFormField *symbolField() const { return m_symbol; }

private:
    MarkerPlacementDialog(Options options, QWidget *parent);

    QLineEdit *m_label = nullptr;
    QPlainTextEdit *m_note = nullptr;
    ViewerDropdownButtonFormField *m_kind = nullptr;
    ViewerDropdownButtonFormField *m_symbol = nullptr;
};

} // namespace korvane
