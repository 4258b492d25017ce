#pragma once

#include "look/accessibility_settings.h"
#include "look/viewer_theme_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace korvane::testing {

// Pointer and focus as the window system would report them to one widget.
inline void enter(QWidget *to, QPointF at = QPointF(5, 5))
{
    QEnterEvent event(at, at, to->mapToGlobal(at));
    QApplication::sendEvent(to, &event);
}

inline void focusIn(QWidget *to)
{
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(to, &event);
}

inline void reduceMotion(bool reduced)
{
    AccessibilitySettings::instance()->setFlags(
        reduced ? std::optional(AccessibilityFlags{ true, false }) : std::nullopt);
}

// The app's theme, and the platform's motion setting put back after every test.
template <typename Base = ::testing::Test>
class ControlsTest : public Base
{
protected:
    static void SetUpTestSuite() { applyViewerTheme(*qApp); }
    void TearDown() override { reduceMotion(false); }
};

} // namespace korvane::testing
