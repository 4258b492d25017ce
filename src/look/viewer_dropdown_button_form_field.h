#pragma once

#include "look/viewer_popup_menu_button.h"

#include <functional>
#include <optional>

class QVariantAnimation;

namespace korvane {

struct ViewerDropdownItem
{
    QVariant value;
    QString text;
    bool enabled = true;
    std::optional<char16_t> icon{};
};

struct ViewerInputDecoration
{
    QString labelText;
    QString hintText{};
    QString errorText{};
};

// A form field that shows the chosen item and lets the user pick another in a downward menu
// exactly as wide as the field. It is enabled when it has a change callback and items; its value
// changes only through a choice, a new initial value from outside or `reset`.
class ViewerDropdownButtonFormField : public ViewerPopupMenuButton
{
public:
    using ChangeCallback = std::function<void(const QVariant &)>;
    // Returns the error text for a value, or none when it is valid.
    using Validator = std::function<std::optional<QString>(const QVariant &)>;

    static constexpr int unboundedWidth = 280;

    ViewerDropdownButtonFormField(ViewerInputDecoration decoration, QVariant initialValue,
        QList<ViewerDropdownItem> items, ChangeCallback onChanged, Validator validator = {},
        QWidget *parent = nullptr);

    QVariant value() const { return m_value; }
    // The index of the first item with the current value, -1 when none has it.
    int selectedIndex() const;
    bool isInteractive() const;
    QString errorText() const;

    // A different initial value from outside becomes the current value.
    void setInitialValue(const QVariant &value);
    void setItems(QList<ViewerDropdownItem> items);
    bool validate();
    void reset();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintTrigger(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ViewerMenuEntry> buildEntries() const;
    void choose(int index);
    void refreshEnabled();

    ViewerInputDecoration m_decoration;
    QVariant m_initialValue;
    QVariant m_value;
    QList<ViewerDropdownItem> m_items;
    ChangeCallback m_onChanged;
    Validator m_validator;
    std::optional<QString> m_fieldError;
    qreal m_arrowTurn = 0; // 0 closed, 1 open (half a turn)
    QVariantAnimation *m_arrow = nullptr;
};

} // namespace korvane
