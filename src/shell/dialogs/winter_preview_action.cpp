/*
 * Shows one button that starts or stops a preview through callbacks supplied from outside. press()
 * changes the m_starting and m_failed flags, and render() redraws the button and the failure label
 * from them and from isActive(). A start is asynchronous: m_starting is set before start() is
 * called and cleared when its future finishes, and a press in between does nothing.
 */
#include "shell/dialogs/winter_preview_action.h"

#include "base/shared_future.h"
#include "look/material_icons.h"
#include "look/theme_data.h"
#include "look/viewer_theme_scope.h"
#include "shell/dialogs/dialog_glyphs.h"
#include "shell/dialogs/dialog_parts.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

using namespace Qt::StringLiterals;

WinterPreviewAction::WinterPreviewAction(
    std::optional<ViewerWinterPreview> preview, QWidget *parent)
    : QWidget(parent)
    , m_preview(std::move(preview))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!m_preview) {
        // The button and label stay null on this path, so button() and failureLabel() return null
        // and render() has to leave early.
        hide();
        return;
    }
    m_button = new QPushButton;
    m_button->setObjectName(u"viewer-winter-preview-toggle"_s);
    m_button->setIcon(glyphIcon(dialogGlyphs::acUnit, themeOf(this).colorScheme.primary));
    m_failure = new QLabel(u"Predogleda ni bilo mogoče vklopiti. Poskusi znova."_s);
    m_failure->setWordWrap(true);
    m_failure->setObjectName(u"viewer-winter-preview-failure"_s);
    column->addWidget(m_button);
    column->addWidget(m_failure);
    connect(m_button, &QPushButton::clicked, this, [this] { press(); });
    render();
}

void WinterPreviewAction::render()
{
    if (!m_preview) {
        return;
    }
    const bool active = m_preview->isActive && m_preview->isActive();
    m_button->setText(
        (active ? u"Končaj predogled Winter Edition"_s : u"Predogled Winter Edition (5 min)"_s));
    m_button->setEnabled(!m_starting);
    // Read before setVisible(), so the alert goes out only when the label changes from hidden to
    // shown. press() hides the label before each start, so a second failure is announced again.
    const bool failureWasShown = !m_failure->isHidden();
    m_failure->setVisible(m_failed);
    QPalette palette = m_failure->palette();
    palette.setColor(QPalette::WindowText, themeOf(this).colorScheme.error);
    m_failure->setPalette(palette);
    if (m_failed && !failureWasShown) {
        QAccessibleEvent announcement(m_failure, QAccessible::Alert);
        QAccessible::updateAccessibility(&announcement);
    }
}

void WinterPreviewAction::press()
{
    if (!m_preview || m_starting) {
        return;
    }
    if (m_preview->isActive && m_preview->isActive()) {
        if (m_preview->stop) {
            m_preview->stop();
        }
        render();
        return;
    }
    m_starting = true;
    m_failed = false;
    render();
    QPointer<WinterPreviewAction> self(this);
    // A missing start callback counts as a start that answered false, so the user sees the failure
    // text.
    const QFuture<bool> started =
        m_preview->start ? m_preview->start() : QtFuture::makeReadyFuture(false);
    whenFinished(this, started, [self](QFuture<bool> done) {
        if (!self) {
            return;
        }
        bool ok = false;
        try {
            // result() rethrows an exception stored in the future; it is treated like the answer
            // false.
            ok = done.result();
        } catch (...) {
        }
        self->m_starting = false;
        self->m_failed = !ok;
        self->render();
    });
}

} // namespace korvane
