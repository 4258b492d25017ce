/*
 * Builds a modal form with a single length-limited line of text. The public constructor delegates
 * to the private one, so the base dialog and its body widget exist before the form is laid out in
 * them.
 */
#include "workspace/placement/text_placement_dialog.h"

#include "workspace/editor/editor_glyphs.h"
#include "workspace/placement/placement_dialog_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

namespace {

constexpr int kTextDialogWidth = 620;

} // namespace

TextPlacementDialog::TextPlacementDialog(QWidget *parent)
    : TextPlacementDialog(placementDialogOptions(u"Dodaj zapis"_s, editorGlyphs::textFields,
                              kTextDialogWidth, u"text-placement"_s),
        parent)
{
    setObjectName(u"text-placement-dialog"_s);
    auto *form = new QVBoxLayout(options().body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addWidget(new QLabel(u"Besedilo"_s));
    m_text = new QLineEdit;
    m_text->setObjectName(u"text-placement-text"_s);
    m_text->setMaxLength(textLimit);
    form->addWidget(m_text);
    connect(m_text, &QLineEdit::returnPressed, this, &QDialog::accept);
    connectPlacementActions(*this);
    // The zero timer puts off the focus until control is back in the event loop, as the dialog is
    // not yet shown during construction. With the field as context, the call is dropped if the
    // field goes first.
    QTimer::singleShot(0, m_text, [text = m_text] { text->setFocus(); });
}

TextPlacementDialog::TextPlacementDialog(Options options, QWidget *parent)
    : ViewerModalDialog(std::move(options), parent)
{
}

QString TextPlacementDialog::text() const
{
    return m_text->text();
}

} // namespace korvane
