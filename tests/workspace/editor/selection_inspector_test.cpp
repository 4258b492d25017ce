/*
 * Checks the panel that edits the selected sketch element, through real Qt widgets looked up by
 * object name. A test selects an element on the edit controller, has Inspected build the inspector
 * from that state, acts on its child widgets and then reads the controller's document. A test that
 * changes the selection or a value builds again before it looks at the widgets. The item lists for
 * stroke widths and marker symbols are checked without a window.
 */
#include "workspace/editor/selection_inspector.h"

#include "inspector_fixture.h"
#include "look/viewer_dropdown_button_form_field.h"
#include "workspace/editor/inspector_fields_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using namespace korvane::testing;

// The inspector as the page shows it: built anew for the controller's state.
struct Inspected
{
    std::unique_ptr<ViewerEditController> editor = inspectorController();
    // Declared after the editor so that it is destroyed first: the inspector inside was given a
    // reference to the controller.
    std::unique_ptr<QWidget> window;

    SelectionInspector *build()
    {
        // Replacing the window deletes the earlier one with its child widgets, so pointers taken
        // before a second build() dangle.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        auto *inspector = new SelectionInspector(*editor);
        layout->addWidget(inspector);
        window->show();
        return inspector;
    }
    void selectLine(int index)
    {
        editor->select(SketchSelection{ SketchElementKind::line, index });
    }
    QLineEdit *lengthField()
    {
        for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
            // The name goes on with the line's id and value, as in editor-line-value-line-1-1250,
            // so only the prefix is fixed.
            if (field->objectName().startsWith(u"editor-line-value-"_s)) {
                return field;
            }
        }
        return nullptr;
    }
    void submitLength(const QString &text)
    {
        QLineEdit *field = lengthField();
        field->setText(text);
        // setText() alone submits nothing. Emitting the signal stands for the Return key and needs
        // neither focus nor acceptable input.
        Q_EMIT field->returnPressed();
    }
};

TEST(SelectionInspector, LengthWithDecimalCommaKeepsTheUnit)
{
    Inspected f;
    f.selectLine(0);
    f.build();
    EXPECT_EQ(f.lengthField()->objectName(), u"editor-line-value-line-1-1250"_s);
    EXPECT_EQ(f.lengthField()->text(), u"1250.0"_s);
    f.submitLength(u"1250,5"_s);
    const MeasurementLine line = f.editor->document().lines[0];
    // The entry is in millimetres although the line is displayed in centimetres; 1250.5 is exact
    // in binary, so plain equality holds.
    EXPECT_EQ(line.valueMm, 1250.5);
    EXPECT_EQ(line.displayUnit, MeasurementUnit::centimeter);
}

TEST(SelectionInspector, RefusedLengthsChangeNothing)
{
    for (const QString text :
        { u"abc"_s, u"0"_s, u"-3"_s, u"inf"_s, u"nan"_s, u"-inf"_s, u"1e999"_s }) {
        // A new controller for each text, so that canUndo() tells of this submission alone. The
        // 1e999 case is beyond the range of a double.
        Inspected f;
        f.selectLine(0);
        f.build();
        const MeasurementDocument before = f.editor->document();
        f.submitLength(text);
        EXPECT_EQ(f.editor->document(), before) << text.toStdString();
        EXPECT_FALSE(f.editor->canUndo());
    }
}

TEST(SelectionInspector, EmptiedLengthClearsTheValueAndDisablesUnitAndApproximation)
{
    Inspected f;
    f.selectLine(0);
    f.build();
    EXPECT_TRUE(f.window->findChild<ViewerDropdownButtonFormField *>(u"editor-line-unit"_s)
                    ->isInteractive());
    f.submitLength(u"  "_s);
    EXPECT_FALSE(f.editor->document().lines[0].valueMm);
    f.build();
    EXPECT_FALSE(f.window->findChild<ViewerDropdownButtonFormField *>(u"editor-line-unit"_s)
                     ->isInteractive());
    EXPECT_FALSE(f.window->findChild<QCheckBox *>(u"editor-line-approximate"_s)->isEnabled());
    EXPECT_TRUE(f.window->findChild<QCheckBox *>(u"editor-line-locked"_s)->isEnabled());
}

TEST(SelectionInspector, UnsubmittedTextGivesWayToTheNextLine)
{
    Inspected f;
    f.selectLine(0);
    f.build();
    f.lengthField()->setText(u"777"_s);
    f.selectLine(1);
    f.build();
    // The typed 777 is gone and line-2, which has no value, shows an empty field; its name ends in
    // null instead of a number.
    EXPECT_EQ(f.lengthField()->text(), QString());
    EXPECT_EQ(f.lengthField()->objectName(), u"editor-line-value-line-2-null"_s);
    EXPECT_EQ(f.editor->document().lines[0].valueMm, 1250);
}

TEST(SelectionInspector, WidthsAndSymbols)
{
    const QList<ViewerDropdownItem> widths = inspector::strokeWidthItems(2.5);
    QStringList labels;
    QList<double> values;
    for (const ViewerDropdownItem &item : widths) {
        labels << item.text;
        values << item.value.toDouble();
    }
    // A width between the listed steps is inserted in order, and its label is rounded: 2.5 reads 3
    // px while the item still carries 2.5.
    EXPECT_EQ(values, (QList<double>{ 1, 2, 2.5, 3, 4, 5, 6, 8 }));
    EXPECT_EQ(labels[2], u"3 px"_s);

    const QList<ViewerDropdownItem> ordinary =
        inspector::markerSymbolItems(SketchMarkerSymbol::pin);
    EXPECT_EQ(ordinary.size(), 18);
    // The photo link symbol is added as a nineteenth, disabled entry when it is the current one,
    // so it can be shown but not chosen.
    const QList<ViewerDropdownItem> link =
        inspector::markerSymbolItems(SketchMarkerSymbol::photoLink);
    ASSERT_EQ(link.size(), 19);
    EXPECT_EQ(link.last().text, u"Povezana fotografija"_s);
    EXPECT_FALSE(link.last().enabled);
}

TEST(SelectionInspector, LayerListsLeaveOutHiddenAndLockedLayers)
{
    Inspected f;
    const QList<ViewerDropdownItem> items = inspector::editableLayerItems(*f.editor);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().text, u"Stene"_s);
    f.build();
    auto *active = f.window->findChild<ViewerDropdownButtonFormField *>(u"editor-active-layer"_s);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->value().toString(), u"a"_s);
    f.selectLine(0);
    f.build();
    EXPECT_TRUE(f.window->findChild<ViewerDropdownButtonFormField *>(u"editor-layer-a"_s));
}

TEST(SelectionInspector, PhotoLinkMarkerKeepsItsLabel)
{
    Inspected f;
    f.editor->select(SketchSelection{ SketchElementKind::marker, 0 });
    f.build();
    auto *label = f.window->findChild<QLineEdit *>(u"editor-marker-label-marker-link-Kopalnica"_s);
    ASSERT_TRUE(label);
    label->setText(u"Hodnik"_s);
    Q_EMIT label->returnPressed();
    // setText() works on a read-only field too, so the document is what shows that the label was
    // kept.
    EXPECT_EQ(f.editor->document().markers[0].label, u"Kopalnica"_s);
}

TEST(SelectionInspector, DeleteAndUndoKeysEditTheFieldText)
{
    Inspected f;
    f.selectLine(0);
    f.build();
    int deletes = 0;
    int undos = 0;
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), f.window.get());
    QObject::connect(remove, &QShortcut::activated, [&] { ++deletes; });
    auto *undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), f.window.get());
    QObject::connect(undo, &QShortcut::activated, [&] { ++undos; });
    QApplication::setActiveWindow(f.window.get());
    QLineEdit *field = f.lengthField();
    field->setFocus();
    // setText() clears the field's undo history and puts the cursor at the end. Hence Ctrl+Z can
    // undo the deletion alone, and the cursor must go to 0 for Delete to take the 1 of 1250.0.
    field->setText(u"1250.0"_s);
    field->setCursorPosition(0);
    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(field, &event);
    };
    press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(field->text(), u"250.0"_s);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), u"1250.0"_s);
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(f.editor->document().lines.size(), 2u);
}

} // namespace
} // namespace korvane
