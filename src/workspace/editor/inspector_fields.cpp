/*
 * Supplies the labelled fields, dropdowns and switches the inspector is put together from. They
 * run their callbacks through one shared guard, so an edit that throws ends there. Text fields
 * submit only on a key press, while dropdowns and switches pass a change on at once. The text
 * fields and switches go straight into the given layout; a dropdown is returned for the caller to
 * place.
 */
#include "workspace/editor/inspector_fields_p.h"

#include "editing/edit_controller.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

namespace korvane::inspector {

using namespace Qt::StringLiterals;

void apply(const std::function<void()> &edit)
{
    // Edits run from Qt's signal and key handlers, and an exception must not escape through those
    // into the event loop, so every type is caught.
    try {
        edit();
    } catch (...) {
        // The controller refused the new document; its state is unchanged.
    }
}

ViewerDropdownButtonFormField *dropdown(const QString &label, const QVariant &value,
    QList<ViewerDropdownItem> items, ViewerDropdownButtonFormField::ChangeCallback onChanged)
{
    // Stays empty when no callback is given, so the field receives an empty one too; a wrapper
    // around it would look callable and only throw when used.
    ViewerDropdownButtonFormField::ChangeCallback guarded;
    if (onChanged) {
        guarded = [onChanged](const QVariant &chosen) { apply([&] { onChanged(chosen); }); };
    }
    return new ViewerDropdownButtonFormField(
        ViewerInputDecoration{ label, {}, {} }, value, std::move(items), std::move(guarded));
}

QList<ViewerDropdownItem> editableLayerItems(const ViewerEditController &editor)
{
    QList<ViewerDropdownItem> items;
    for (const SketchLayer &layer : editor.document().layers) {
        if (layer.isVisible && !layer.isLocked) {
            items.append({ layer.id, layer.name, true, std::nullopt });
        }
    }
    return items;
}

namespace {

QLabel *fieldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Submits on Ctrl+Enter and caps the text at its length.
class MultiLineField : public QPlainTextEdit
{
public:
    MultiLineField(int maxLength, std::function<void(const QString &)> onSubmit)
        : m_maxLength(maxLength)
        , m_onSubmit(std::move(onSubmit))
    {
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = toPlainText();
            if (text.size() > m_maxLength) {
                // Setting the text would emit textChanged again from inside this handler, so
                // signals are blocked meanwhile. With a limit of 5, "abcdefg" becomes "abcde"; the
                // reset puts the cursor at the start, so it is moved to the end.
                QSignalBlocker block(this);
                setPlainText(text.left(m_maxLength));
                moveCursor(QTextCursor::End);
            }
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Handled without the base class, so no line break is inserted; the main Enter key and the
        // keypad's both count.
        if (enter && (event->modifiers() & Qt::ControlModifier)) {
            const QString text = toPlainText();
            apply([&] { m_onSubmit(text); });
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    int m_maxLength;
    std::function<void(const QString &)> m_onSubmit;
};

} // namespace

QLineEdit *lineField(const QString &label, const QString &text, int maxLength,
    std::function<void(const QString &)> onSubmit, QVBoxLayout *into)
{
    into->addWidget(fieldLabel(label));
    auto *field = new QLineEdit(text);
    // The limit also cuts the text already in the field if that is longer.
    field->setMaxLength(maxLength);
    field->setClearButtonEnabled(false);
    QObject::connect(field, &QLineEdit::returnPressed, field, [field, onSubmit] {
        const QString submitted = field->text();
        apply([&] { onSubmit(submitted); });
    });
    into->addWidget(field);
    return field;
}

QPlainTextEdit *multiLineField(const QString &label, const QString &text, int maxLength,
    std::function<void(const QString &)> onSubmit, QVBoxLayout *into)
{
    into->addWidget(fieldLabel(label));
    auto *field = new MultiLineField(maxLength, std::move(onSubmit));
    field->setPlainText(text.left(maxLength));
    field->setToolTip(u"Ctrl+Enter: shrani"_s);
    // Room for three lines plus 14 px: a line spacing of 16 gives 62.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 14);
    into->addWidget(field);
    return field;
}

void addSwitch(const QString &label, bool checked, bool enabled,
    std::function<void(bool)> onChanged, QVBoxLayout *into, const QString &key)
{
    auto *box = new QCheckBox(label);
    box->setObjectName(key);
    // Set before the signal is connected, so that showing the present state does not count as an
    // edit.
    box->setChecked(checked);
    box->setEnabled(enabled);
    QObject::connect(
        box, &QCheckBox::toggled, box, [onChanged](bool on) { apply([&] { onChanged(on); }); });
    into->addWidget(box);
}

} // namespace korvane::inspector
